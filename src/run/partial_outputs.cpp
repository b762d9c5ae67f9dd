// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/partial_outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace tw {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    // Each char is cast to unsigned char before tolower, so bytes above 127 are passed in as valid
    // values.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool allDigits(const std::string &s)
{
    // An empty string counts as all digits, which lets a bare ".part" suffix match.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `candidate` is a temporary name of `name` (both lower-cased).
bool isTemporaryOf(const std::string &candidate, const std::string &name)
{
    // For "clip_1.mpg", the names "clip_1.mpg.part", "clip_1.mpg.part3" and "clip_1.mpg.tmp1234"
    // match, but a bare "clip_1.mpg.tmp" does not, because ".tmp" needs at least one digit.
    for (const char *suffix : {".part", ".tmp"}) {
        const std::string stem = name + suffix;
        if (candidate.rfind(stem, 0) == 0 && allDigits(candidate.substr(stem.size())) &&
            (candidate.size() > stem.size() || std::string(suffix) == ".part"))
            return true;
    }
    // ".clip_1.mpg.besweet-X.part" matches: at least one character must lie between the prefix and
    // the final ".part".
    const std::string besweet = "." + name + ".besweet-";
    return candidate.rfind(besweet, 0) == 0 && candidate.size() > besweet.size() + 5 &&
           candidate.compare(candidate.size() - 5, 5, ".part") == 0;
}

} // namespace

std::vector<std::string> RemoveTemporarySiblings(const std::string &finalPath)
{
    const fs::path p(finalPath);
    const std::string name = lower(p.filename().string());
    std::vector<std::string> removed;
    // A path ending in '/' has an empty file name, so nothing is removed.
    if (name.empty())
        return removed;
    std::error_code ec;
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::vector<fs::path> doomed;
    // The matches are gathered first and removed afterwards, so the folder is not changed while it
    // is being listed. A folder that cannot be listed yields nothing. Directories are skipped.
    for (const auto &e : fs::directory_iterator(dir, ec))
        if (isTemporaryOf(lower(e.path().filename().string()), name) && !e.is_directory(ec))
            doomed.push_back(e.path());
    for (const fs::path &d : doomed)
        if (fs::remove(d, ec))
            removed.push_back(d.string());
    return removed;
}

std::map<std::string, FolderSnapshot::Stamp> FolderSnapshot::read(const std::string &folder)
{
    std::map<std::string, Stamp> files;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        struct stat st {};
        // stat follows links, so a link to a regular file counts, and every other kind of entry is
        // ignored.
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Files are keyed by name. The stamp is size, modification time in nanoseconds (seconds
        // times 1000000000 plus the nanoseconds) and inode.
        files[e.path().filename().string()] = {static_cast<long long>(st.st_size),
                                               static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                                   st.st_mtim.tv_nsec,
                                               static_cast<unsigned long long>(st.st_ino)};
    }
    return files;
}

void FolderSnapshot::take(const std::string &folder)
{
    std::string f = folder;
    // Trailing slashes are stripped, so "/out/" and "/out" share one key; "/" alone is kept.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    // The first snapshot of a folder is kept; later calls for the same folder do not refresh it.
    if (!folders_.count(f))
        folders_[f] = read(f);
}

std::vector<std::string> FolderSnapshot::writtenSince() const
{
    std::vector<std::string> written;
    for (const auto &[folder, before] : folders_) {
        for (const auto &[name, now] : read(folder)) {
            const auto it = before.find(name);
            // A name counts as written when it is new, or when its size, time or inode changed.
            // The inode catches a file replaced by rename even when size and time match. Deleted
            // files are never listed.
            if (it == before.end() || it->second.size != now.size || it->second.mtimeNs != now.mtimeNs ||
                it->second.ino != now.ino)
                written.push_back((folder == "/" ? "" : folder) + "/" + name);
        }
    }
    // Sorted so the list comes out in the same order on every call.
    std::sort(written.begin(), written.end());
    return written;
}

} // namespace tw
