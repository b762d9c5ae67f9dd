// SPDX-License-Identifier: GPL-3.0-or-later
// The output file name: a plain name (the stem of the output files), never a path.
#pragma once
#include <cstddef>
#include <string>

namespace tw {

// The name with leading and trailing blanks removed, then a final ".mpg" dropped, then a final
// ".mpeg" dropped (both without regard to case): "clip.mpeg.MPG" gives "clip".
std::string NormaliseFileName(const std::string &typed);

// The longest name (in bytes) whose every derived file name fits a Linux file name (255 bytes):
// the longest the program and its tools make is the encoder's temporary file
// <name>_N.mpg.tmp<process id> (17 bytes more, with a process id of up to 7 digits).
constexpr size_t kMaxFileNameBytes = 255 - 17;

// True when the name is usable as a file-name stem: not empty, not ".", no '/' or '\', no "..",
// no control character (codes below 32 and 127), at most kMaxFileNameBytes bytes.
bool IsPlainFileName(const std::string &name);

// The message shown when a name is refused (lines separated by '\r').
extern const char *const kFileNameRefused;
extern const char *const kFileNameEmpty;

} // namespace tw
