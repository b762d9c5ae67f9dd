// Step 2: the frame-serving project of the set's VOB files.
#include "run/stage_commands.h"

#include "platform/platform.h"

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

Command FrameServerCommand(const StageValues &v)
{
    const bool field = (v.encodingType == EncoderType::SVCD || v.encodingType == EncoderType::XSVCD) &&
                       v.videoFormat == VideoFormat::NTSC;
    Command cmd;
    cmd.program = v.appFolder + "/dvd2avi/dvd2avi";
    cmd.args = {"-ia=1",
                std::string("-fo=") + (field ? "1" : "0"),
                "-cs=2",
                "-yr=2",
                "-tn=0",
                "-if=" + BracketedList(v.vobFiles),
                "-of=[" + v.setFolder + "Riped]",
                "-exit"};
    return cmd;
}

} // namespace tw
