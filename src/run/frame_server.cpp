// SPDX-License-Identifier: GPL-3.0-or-later
// Step 2: the frame-serving project of the set's VOB files.
#include "run/stage_commands.h"

#include "run/run_plan.h"
#include "run/work_names.h"

namespace tw {

std::string BracketedList(const std::vector<std::string> &vobFiles)
{
    std::string l = "[";
    for (size_t i = 0; i < vobFiles.size(); ++i) {
        if (i)
            l += ',';
        l += vobFiles[i];
    }
    return l + "]";
}

Command FrameServerCommand(const ConversionJob &job, const RunPlan &plan)
{
    // NTSC film is served as its own 23.976 pictures to every Video CD type (the encoder marks
    // them for 3:2 pulldown on SVCD, codes them at the Video CD's film rate on VCD); the DVD type
    // keeps the stream as a player shows it.
    const bool field = job.format == VideoFormat::NTSC && job.encoding != EncoderType::DVD;
    Command cmd;
    cmd.program = plan.appFolder + "/dvd2avi/dvd2avi";
    cmd.args = {"-ia=1",
                std::string("-fo=") + (field ? "1" : "0"),
                "-cs=2",
                "-yr=2",
                "-tn=0",
                "-if=" + BracketedList(plan.vobFiles),
                "-of=[" + plan.workFolder + "/" + work::kProjectStem + "]",
                "-exit"};
    return cmd;
}

} // namespace tw
