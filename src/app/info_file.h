// SPDX-License-Identifier: GPL-3.0-or-later
// The info file a rip leaves beside its VOB files (<stem>_1.twk): five lines, CR LF after each,
// holding the texts of Chain, Combo1, Combo2, Combo4 and Text1 at the time of the rip. Loading
// it (Command7) gives the window those choices back and makes the rip the run's input.
#pragma once
#include <string>
#include <vector>

#include "run/info_file_writer.h"

namespace tw {

class MainForm;
class Platform;

// The five texts of an info file's bytes, or a reason for refusing them: fewer than five lines,
// a program chain line or audio track line that cannot be taken apart, a name line that is not
// a plain file name. Lines end at LF, a CR before it dropped; a last line without a line end
// counts. Format and aspect lines are taken as they are.
struct InfoFileLines {
    std::vector<std::string> lines; // exactly five when `error` is empty
    std::string error;
};
InfoFileLines ParseInfoFile(const std::string &bytes);

// Reads the info file at `path` and takes its five texts apart; a file that cannot be read, is too
// large or is refused gives InfoFileRefusedMessage in `error`.
InfoFileLines ReadInfoFile(const std::string &path);

// The folder of an info file (its path up to and including the last '/') when that folder holds
// a file; "" otherwise. It becomes the output folder when the info file is loaded.
std::string InfoFileFolder(Platform &platform, const std::string &path);

// Loads the info file at `path` into the window: Text3 = path, the Chain and Combo4 lists
// emptied with their texts set, Combo1, Combo2 and Text1 set, Text2 = the file's folder, then
// the bitrates. A file that cannot be read or is refused changes nothing; a message says why.
// True when loaded.
bool LoadInfoFile(MainForm &form, const std::string &path);

// The message for a refused info file (lines separated by '\r').
std::string InfoFileRefusedMessage(const std::string &path, const std::string &reason);

} // namespace tw
