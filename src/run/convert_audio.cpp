// Step 3: the audio track converted to 44100 Hz stereo WAV with normalisation (AC3 for "DVD").
#include "run/stage_commands.h"

#include "platform/platform.h"
#include "run/rip_chain.h"
#include "scan/entries.h"

namespace tw {

std::string AudioOutputFile(const StageValues &v)
{
    return v.setFolder + (v.encodingType == EncoderType::DVD ? "riped.ac3" : "riped.wav");
}

Command BeSweetCommand(const StageValues &v, const std::string &input)
{
    const std::string output = AudioOutputFile(v);
    const std::string stream = AudioStreamArgs(v.audio).back();
    const std::vector<std::string> options =
        v.encodingType == EncoderType::DVD
            ? std::vector<std::string>{")", "-ac3enc(", "-b", "384", ")", "-ota(", "-d", "auto", ")"}
            : std::vector<std::string>{"-2ch", ")",     "-ssrc(", "--rate", "44100", "--normalize",
                                       ")",    "-ota(", "-d",     "auto",   ")"};
    Command cmd;
    cmd.program = v.appFolder + "/BeSweet/besweet";
    cmd.args = {"-core(", "-input", input, "-substream", stream, "-output", output};
    cmd.shownArgs = {"-core(", "-input", "\"" + input + "\"", "-substream", stream, "-output", "\"" + output + "\""};
    for (const auto &o : options) {
        cmd.args.push_back(o);
        cmd.shownArgs.push_back(o);
    }
    return cmd;
}

std::vector<Command> ConvertAudioCommands(const StageValues &v)
{
    const std::string list = v.setFolder + "Riped.lst";
    if (!v.audio.needsJoin())
        return {BeSweetCommand(v, list)};
    if (v.vobCount <= 0)
        return {};
    if (v.vobCount == 1)
        return {BeSweetCommand(v, list)};
    const std::string joined = v.setFolder + "Riped_audio.vob";
    Command join;
    join.program = v.appFolder + "/vStrip";
    join.args = {list, "-!o" + joined};
    for (auto &a : AudioStreamArgs(v.audio))
        join.args.push_back(a);
    return {join, BeSweetCommand(v, joined)};
}

} // namespace tw
