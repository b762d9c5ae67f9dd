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
    // NTSC film is served as its own 23.976 pictures to every Video CD type (the encoder marks
    // them for 3:2 pulldown on SVCD, codes them at the Video CD's film rate on VCD); the DVD type
    // keeps the stream as a player shows it.
    const bool field = v.videoFormat == VideoFormat::NTSC && v.encodingType && v.encodingType != EncoderType::DVD;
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
