/*
 * Builds vStrip's rip command from plain strings, with the audio stream taken from an audio track
 * entry's text: the fixed arguments and the video stream 0xE0 come first, then whatever
 * AudioStreamArgs returns, so the audio arguments always end the command.
 */
#include "run/rip_chain.h"

#include <filesystem>
#include <fstream>

#include "base/case_blind.h"
#include "base/text.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace fs = std::filesystem;

namespace tw {

std::vector<std::string> AudioStreamArgs(const std::string &audioEntry)
{
    std::vector<std::string> args;
    // 0xBD is added only when AudioIsPrivateStream accepts the entry, and always before the stream
    // number.
    if (AudioIsPrivateStream(audioEntry))
        args.push_back("0xBD");
    args.push_back(AudioStreamId(audioEntry));
    return args;
}

Command RipCommand(const std::string &appFolder, const std::string &vobList, const std::string &ifoPath,
                   const std::string &outputFolder, const std::string &name, const std::string &chainNumber,
                   const std::string &audioEntry)
{
    Command cmd;
    cmd.program = appFolder + "/vStrip";
    cmd.args = {"@" + vobList, "-i" + ifoPath,       "-o" + outputFolder + name + ".vob",
                "-$1024",      "-2!p" + chainNumber, "0xE0"};
    for (auto &a : AudioStreamArgs(audioEntry))
        cmd.args.push_back(a);
    return cmd;
}

} // namespace tw
