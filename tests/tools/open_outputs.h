// SPDX-License-Identifier: GPL-3.0-or-later
// What a running tool holds open in a folder, and what a tool left in one: for the tests of how
// the tools create their outputs.
#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tooltest {

// The /proc/<pid>/fd/<n> paths of the files process `pid` holds open that are, or are on their
// way to become, `finalPath`: the final name itself, a file without a name in its folder, or a
// hidden temporary file of that name there.
inline std::vector<std::string> outputsOpenBy(pid_t pid, const std::filesystem::path &finalPath)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    const std::string folder = finalPath.parent_path().string() + "/";
    const std::string hidden = folder + "." + finalPath.filename().string() + ".";
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (ec)
            continue;
        const bool unnamed = target.rfind(folder + "#", 0) == 0 && target.find('/', folder.size()) == std::string::npos;
        if (target == finalPath.string() || unnamed || target.rfind(hidden, 0) == 0)
            found.push_back(e.path().string());
    }
    return found;
}

// The names in `dir` that a tool's temporary files or folders would have: hidden names, and
// names ending in ".part" or holding ".part" followed by digits.
inline std::vector<std::string> temporaryNamesIn(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n[0] == '.' || n.find(".part") != std::string::npos)
            names.push_back(n);
    }
    return names;
}

} // namespace tooltest
