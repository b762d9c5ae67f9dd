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
    const bool field =
        (job.encoding == EncoderType::SVCD || job.encoding == EncoderType::XSVCD) && job.format == VideoFormat::NTSC;
    Command cmd;
    cmd.program = plan.appFolder + "/dvd2avi/dvd2avi";
    cmd.args = {"-ia=1",
                std::string("-fo=") + (field ? "1" : "0"),
                "-cs=2",
                "-yr=2",
                "-tn=0",
                "-if=" + BracketedList(plan.vobFiles),
                "-of=[" + plan.setFolder + work::kProjectStem + "]",
                "-exit"};
    return cmd;
}

} // namespace tw
