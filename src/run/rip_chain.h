// The rip: the chosen program chain of the disc copied into the work folder as numbered VOB
// files by vStrip, which reads the title set's VOB files named in a source list.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/command.h"

namespace tw {

class MainForm;
class Platform;

inline constexpr const char *kNoDvdDiscMessage = "Could Not Find A DVD Disc";

// The five-line rip error message (lines separated by '\r'), naming the product's web address.
std::string RipErrorMessage(Platform &platform);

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

// Rips the chain of Chain with the audio track of Combo4 into the folder of Text2 as
// <name>_1.vob, <name>_2.vob, ... (the name used unchanged). 1 when <name>_1.vob exists
// afterwards, else 0 after a message: no disc, an output folder that does not exist, a name
// that is not a plain file name, or the rip error message. The source list exists only while
// vStrip runs.
// `onLine`, when given, receives every line vStrip prints (its progress, and its complaints from
// standard error too); `failureNote`, when given, is asked for a text that follows the rip error
// message after a blank line (the run driver puts the step and vStrip's last words there).
int RipChain(MainForm &form, const std::string &name,
             const std::function<void(const std::string &line)> &onLine = {},
             const std::function<std::string()> &failureNote = {});

} // namespace tw
