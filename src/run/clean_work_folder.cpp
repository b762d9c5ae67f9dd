// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/clean_work_folder.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/case_blind.h"
#include "base/text.h"

namespace fs = std::filesystem;

namespace tw {

// Returns one list built on first call; the trailing empty entry is not a pattern, and CleanFolder
// takes it to mean the batch list passed to it.
const std::vector<std::string> &FullCleanList()
{
    static const std::vector<std::string> list = {"riped*.idx",
                                                  "riped*.d2v",
                                                  "riped*.lst",
                                                  "riped*.wav",
                                                  "riped*.ac3",
                                                  "riped*.vob",
                                                  "riped*.m2v",
                                                  "riped*.mp2",
                                                  "riped*.ifo",
                                                  "riped*.txt",
                                                  ""};
    return list;
}

std::vector<std::string> CleanFolder(const std::string &folder, const std::vector<std::string> &list,
                                     const std::string &batchList)
{
    std::vector<std::string> deleted;
    for (const auto &pattern : list) {
        // An empty entry skips the folder scan and removes only the file at batchList. A directory
        // there is left, and a missing file is simply not reported.
        if (pattern.empty()) {
            const std::string batch = pathCaseBlind(batchList);
            struct stat st {};
            if (::lstat(batch.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(batch.c_str()) == 0)
                deleted.push_back(batch);
            continue;
        }
        std::vector<std::string> names;
        // A folder that cannot be opened leaves names empty, so that pattern deletes nothing.
        // FNM_CASEFOLD lets "riped*.vob" match "RIPED_1.VOB".
        if (DIR *d = ::opendir(folder.c_str())) {
            while (dirent *e = ::readdir(d))
                if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0)
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        // Sorting makes the result ordered by name within each pattern, whatever order readdir
        // gives; patterns themselves run in list order.
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            // Plain concatenation, so folder must end with '/': "/w/" + "riped_1.vob".
            const std::string path = folder + n;
            struct stat st {};
            // lstat removes a symbolic link itself rather than its target; directories are
            // skipped, and a failed unlink leaves the path out of the result.
            if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            if (::unlink(path.c_str()) == 0)
                deleted.push_back(path);
        }
    }
    return deleted;
}

} // namespace tw
