// Where a process keeps its scratch files: a private folder (mode 0700) made in the first usable
// place of TMPDIR (or /tmp when it is unset), the user's runtime folder (XDG_RUNTIME_DIR) and the
// user's cache folder (XDG_CACHE_HOME, else ~/.cache, below a "tarnwick" folder). A place that is
// missing, relative, or where no folder can be made is passed over: no path is ever built on an
// empty or relative folder.
#pragma once
#include <string>

namespace tw {

// The new folder, or "" with `error` naming every place tried and why it failed.
std::string MakeScratchFolder(const std::string &prefix, std::string &error);

} // namespace tw
