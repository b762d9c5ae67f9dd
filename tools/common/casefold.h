// SPDX-License-Identifier: GPL-3.0-or-later
// File names resolved without regard to letter case, the way the program's own file system
// conventions expect: "Riped.d2v" finds "riped.d2v", a pattern "riped*.d2v" matches "RIPED.D2V".
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"

namespace tw {

// The existing path whose components equal `p`'s without regard to case; when no such file
// exists, `p` with as many leading components resolved as exist (so writing to the result
// replaces an existing file of another case, and creates a new one otherwise).
std::filesystem::path resolveCaseBlind(const std::filesystem::path &p);

// True when `name` matches `pattern` ('*' any run, '?' any one character), case ignored.
bool globMatchCaseBlind(const std::string &pattern, const std::string &name);

// Entries of `dir` whose names match `pattern` (case ignored), sorted by name.
std::vector<std::filesystem::path> listCaseBlind(const std::filesystem::path &dir, const std::string &pattern);

// toLowerAscii and toUpperAscii come from the program's base module.

} // namespace tw
