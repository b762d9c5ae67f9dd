// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/encoder_watch.h"

#include "platform/platform.h"

namespace tw {

std::string FileInUse(Platform &platform, const std::string &path)
{
    return platform.fileInUse(path);
}

EncoderDone CheckEncoderDone(Platform &platform, const std::string &path)
{
    // "No File" and "True" both mean not yet. Closing is tried only once the file is complete.
    if (FileInUse(platform, path) != "False")
        return EncoderDone::NotYet;
    // The platform's answer alone decides between Closed and NotClosed.
    return platform.closeAppByTitle(kEncoderWindowTitle) ? EncoderDone::Closed : EncoderDone::NotClosed;
}

} // namespace tw
