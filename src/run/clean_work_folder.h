// SPDX-License-Identifier: GPL-3.0-or-later
// The work-folder cleanup: deletes the intermediate files of conversion runs (every one of them
// begins with "riped") by name patterns matched without regard to letter case, and the
// encoder's batch list. Output files, info files and CellTimes.txt never match.
#pragma once
#include <string>
#include <vector>

namespace tw {

class Platform;

// The entries of the list in order: a pattern such as "riped*.d2v", or "" for the batch list.
const std::vector<std::string> &FullCleanList();

// Deletes, in `folder` (ending with '/'), every regular file or link matching an entry of the
// list (letter case ignored; "*" any run of characters, "?" any one), and the batch list at
// `batchList` for its entry. Returns the paths deleted, in order.
std::vector<std::string> CleanFolder(const std::string &folder, const std::vector<std::string> &list,
                                     const std::string &batchList);

} // namespace tw
