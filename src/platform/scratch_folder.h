// SPDX-License-Identifier: GPL-3.0-or-later
// Where a process keeps its scratch files: a private folder (mode 0700) made in the first usable
// place of TMPDIR (or /tmp when it is unset), the user's runtime folder (XDG_RUNTIME_DIR) and the
// user's cache folder (XDG_CACHE_HOME, else ~/.cache, below a "tarnwick" folder). A place that is
// missing, relative, or where no folder can be made is passed over: no path is ever built on an
// empty or relative folder.
//
// Each folder records its owner: the process id, the process's start time and the boot it runs
// in. Before a folder is made, the folders of the same prefix in those places whose owner is
// gone (a run that was killed, or crashed) are removed: only folders of the current user, and
// nothing is followed through a link.
#pragma once
#include <string>
#include <vector>

namespace tw {

// The new folder, or "" with `error` naming every place tried and why it failed.
std::string MakeScratchFolder(const std::string &prefix, std::string &error);

// The name of the owner record inside a scratch folder.
inline constexpr const char *kScratchOwnerFile = ".tarnwick-owner";
// The list of the run's own folders elsewhere (see RememberRunFolder) inside a scratch folder.
inline constexpr const char *kScratchLeftoversFile = ".tarnwick-leftovers";

// Notes in the scratch folder `scratch` a private folder the run made elsewhere (in the output
// folder): when the run's process is gone before it removed the folder, the next start removes
// it with the scratch folder, provided it is still that very folder (device and inode), a folder
// of the current user reached without following a link. False when it cannot be noted.
bool RememberRunFolder(const std::string &scratch, const std::string &folder);

// Removes the folders <place>/<prefix>XXXXXX of the current user whose owner process is gone:
// its record names a process that no longer runs, or runs since another time or boot. A folder
// without a record (one being made this instant, or made by an older version) is left alone
// until it has been unchanged for a day. The folders a dead run noted (RememberRunFolder) go
// first. Returns the scratch folders removed.
std::vector<std::string> RemoveDeadScratchFolders(const std::string &place, const std::string &prefix);

} // namespace tw
