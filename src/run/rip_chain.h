// The rip: the chosen program chain of the disc copied into the work folder as numbered VOB
// files by vStrip, which reads the title set's VOB files named in a source list.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/command.h"

namespace tw {

class Platform;

inline constexpr const char *kNoDvdDiscMessage = "Could Not Find A DVD Disc";

// The name of the source list in the scratch folder.
inline constexpr const char *kVobListName = "vob.lst";

// The stream arguments of an audio track entry: the stream prefix ("0xBD", when the entry holds
// it) and the stream number (the 4 characters from its last "0x"), e.g. {"0xBD", "0x80"} or
// {"0xC0"}. Each is one argument.
std::vector<std::string> AudioStreamArgs(const std::string &audioEntry);

// vStrip's rip command:
//   <A>/vStrip @<list> -i<ifo> -o<output folder><name>.vob -$1024 -2!p<chain> 0xE0 [0xBD] <stream>
// `outputFolder` ends with '/'.
Command RipCommand(const std::string &appFolder, const std::string &vobList, const std::string &ifoPath,
                   const std::string &outputFolder, const std::string &name, const std::string &chainNumber,
                   const std::string &audioEntry);

} // namespace tw
