// SPDX-License-Identifier: GPL-3.0-or-later
// Step 5: the encoder over its batch list (the run arms the encoder watch around it).
#include "run/stage_commands.h"

#include "platform/platform.h"

namespace tw {

Command EncoderCommand(const std::string &appFolder)
{
    Command cmd;
    cmd.program = appFolder + "/TMPGEnc/TMPGEnc";
    cmd.args = {"/Batch", "/Close"};
    return cmd;
}

} // namespace tw
