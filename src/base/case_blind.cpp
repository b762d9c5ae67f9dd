// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/case_blind.h"

#include <dirent.h>
#include <sys/stat.h>

#include "base/text.h"

namespace tw {

namespace {

// A lone "/" is kept so the root stays a folder; "a//" becomes "a".
std::string withoutTrailingSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// An empty folder stands for the current folder, so the bare name is returned. The root gives
// "/name", not "//name".
std::string joined(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    const std::string dir = withoutTrailingSlash(folder);
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

} // namespace

std::optional<std::string> findInFolderCaseBlind(const std::string &folder, const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    struct stat st {};
    // The exact name is tried first. lstat also finds a dangling symlink, and only when it fails
    // is the folder listed.
    if (::lstat(joined(folder, name).c_str(), &st) == 0)
        return joined(folder, name);
    DIR *d = ::opendir(folder.empty() ? "." : withoutTrailingSlash(folder).c_str());
    if (!d)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent *e = ::readdir(d)) {
        // The first entry readdir yields whose name matches ignoring case is taken.
        if (equalsCaseBlind(e->d_name, name)) {
            found = joined(folder, e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string pathInFolderCaseBlind(const std::string &folder, const std::string &name)
{
    // When nothing matches, the path as written is returned.
    return findInFolderCaseBlind(folder, name).value_or(joined(folder, name));
}

std::string pathCaseBlind(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return pathInFolderCaseBlind("", path);
    if (slash + 1 == path.size())
        return path; // a folder path: nothing to look up
    // A slash at the start makes the root the folder: "/VIDEO_TS" is looked up as "VIDEO_TS" in
    // "/".
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return pathInFolderCaseBlind(folder, path.substr(slash + 1));
}

} // namespace tw
