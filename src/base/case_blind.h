// SPDX-License-Identifier: GPL-3.0-or-later
// File names found without regard to letter case: the program writes "Riped.d2v" and reads
// "riped.d2v", and a disc's VIDEO_TS keeps its own spelling.
#pragma once
#include <optional>
#include <string>

namespace tw {

// The entry of `folder` whose name equals `name` (an exact match first, else one that differs
// only in ASCII letter case), as folder + "/" + the entry's own name ("" as folder: the current
// folder, and the bare entry name). Not found (no such entry, or the folder cannot be read):
// nullopt.
std::optional<std::string> findInFolderCaseBlind(const std::string &folder, const std::string &name);

// The path to read or write `name` in `folder`: the existing entry when findInFolderCaseBlind
// finds one (so writing replaces it), else folder + "/" + name.
std::string pathInFolderCaseBlind(const std::string &folder, const std::string &name);

// The same for a full path: its last component is looked up in its folder.
std::string pathCaseBlind(const std::string &path);

} // namespace tw
