// SPDX-License-Identifier: GPL-3.0-or-later
// The rip's command: vStrip copies the chosen program chain of the disc into the work folder as
// numbered VOB files, reading the title set's VOB files named in a source list.
#pragma once
#include <string>
#include <vector>

#include "platform/command.h"
#include "scan/disc_scan.h"

namespace tw {

// The name of the source list in the scratch folder.
inline constexpr const char *kVobListName = "vob.lst";

// The stream arguments of an audio stream: the stream prefix ("0xBD", for a stream in private
// stream 1) and the stream number, e.g. {"0xBD", "0x80"} or {"0xC0"}. Each is one argument.
std::vector<std::string> AudioStreamArgs(const AudioStream &audio);

// vStrip's rip command:
//   <A>/vStrip @<list> -i<ifo> -o<output folder><name>.vob -$1024 -2!p<chain> 0xE0 [0xBD] <stream>
// `outputFolder` ends with '/'.
Command RipCommand(const std::string &appFolder, const std::string &vobList, const std::string &ifoPath,
                   const std::string &outputFolder, const std::string &name, int chainNumber, const AudioStream &audio);

} // namespace tw
