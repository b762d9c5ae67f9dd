// SPDX-License-Identifier: GPL-3.0-or-later
// What a stopped or failed step leaves beside its outputs, and what a run has written.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace tw {

// Removes the temporary files our tools write an output under before they rename it into place,
// for the output `finalPath`: "<name>.part" (vStrip's pieces, ChapterXtractor), "<name>.part<pid>"
// (the project writer), "<name>.tmp<pid>" (older encoder outputs), ".<name>.besweet-<pid>.part"
// (BeSweet). Names are compared without regard to letter case. Returns the paths removed.
std::vector<std::string> RemoveTemporarySiblings(const std::string &finalPath);

// The regular files of a few folders with their size and modification time, to tell afterwards
// which files were written since.
class FolderSnapshot {
public:
    void take(const std::string &folder);
    // Files of the folders taken that are new or changed since, sorted by path.
    std::vector<std::string> writtenSince() const;

private:
    struct Stamp {
        long long size = 0;
        long long mtimeNs = 0;
        unsigned long long ino = 0;
    };
    std::map<std::string, std::map<std::string, Stamp>> folders_; // folder -> name -> stamp
    static std::map<std::string, Stamp> read(const std::string &folder);
};

} // namespace tw
