// The output file name: a plain name (the stem of the output files), never a path.
#pragma once
#include <string>

namespace tw {

// The name with leading and trailing blanks removed, then a final ".mpg" dropped, then a final
// ".mpeg" dropped (both without regard to case): "clip.mpeg.MPG" gives "clip".
std::string NormaliseFileName(const std::string &typed);

// True when the name is usable as a file-name stem: not empty, no '/' or '\', no "..", no
// control character (codes below 32 and 127).
bool IsPlainFileName(const std::string &name);

// The message shown when a name is refused (lines separated by '\r').
extern const char *const kFileNameRefused;
extern const char *const kFileNameEmpty;

} // namespace tw
