// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/rip_command.h"

#include <cstdio>

namespace tw {

std::vector<std::string> AudioStreamArgs(const AudioStream &audio)
{
    std::vector<std::string> args;
    if (audio.privateStream())
        args.emplace_back("0xBD");
    char id[8];
    // Only the low byte is printed, as two uppercase hex digits: a streamId of 0x1C0 gives "0xC0",
    // so the text always fits the eight-byte buffer.
    std::snprintf(id, sizeof id, "0x%02X", audio.streamId & 0xFF);
    args.emplace_back(id);
    return args;
}

Command RipCommand(const std::string &appFolder, const std::string &vobList, const std::string &ifoPath,
                   const std::string &outputFolder, const std::string &name, int chainNumber, const AudioStream &audio)
{
    Command cmd;
    cmd.program = appFolder + "/vStrip";
    cmd.args = {"@" + vobList,
                "-i" + ifoPath,
                "-o" + outputFolder + name + ".vob",
                "-$1024",
                "-2!p" + std::to_string(chainNumber),
                "0xE0"};
    for (auto &a : AudioStreamArgs(audio))
        cmd.args.push_back(a);
    return cmd;
}

} // namespace tw
