// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/casefold.h"
#include "common/disc_image.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace tw {

// Resolves paths and matches names without regard to ASCII letter case. resolveCaseBlind walks a
// path one component at a time: it keeps an exact match when one exists and otherwise scans the
// directory for a name that is equal in lower case. Once a component is not found, the rest of the
// path is appended unchanged. globFrom matches '*' and '?' patterns recursively, and listCaseBlind
// uses both to list matching entries. When the resolved path is not a directory, listCaseBlind
// lists a folder inside a disc image through listDiscFolder.
fs::path resolveCaseBlind(const fs::path &p)
{
    std::error_code ec;
    if (p.empty() || fs::exists(p, ec))
        return p;
    fs::path result = p.root_path();
    bool resolving = true;
    for (const auto &part : p.relative_path()) {
        // "." and ".." are kept as written, and nothing after the first missing component is
        // looked up.
        if (!resolving || part == "." || part == "..") {
            result /= part;
            continue;
        }
        fs::path exact = result.empty() ? part : result / part;
        if (fs::exists(exact, ec)) {
            result = exact;
            continue;
        }
        const std::string want = toLowerAscii(part.string());
        fs::path found;
        const fs::path dir = result.empty() ? fs::path(".") : result;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (toLowerAscii(it->path().filename().string()) == want) {
                found = it->path().filename();
                break;
            }
        }
        if (found.empty()) {
            resolving = false;
            result = exact;
        } else {
            result = result.empty() ? found : result / found;
        }
    }
    return result;
}

static bool globFrom(const std::string &pat, size_t pi, const std::string &s, size_t si)
{
    while (pi < pat.size()) {
        char pc = pat[pi];
        if (pc == '*') {
            // A run of stars acts as one and a trailing star matches the rest; otherwise every
            // split point k is tried. For example, 'a*c' against 'abbc' tries k = 1, 2 and 3, and
            // 'c' matches at k = 3.
            while (pi < pat.size() && pat[pi] == '*')
                ++pi;
            if (pi == pat.size())
                return true;
            for (size_t k = si; k <= s.size(); ++k)
                if (globFrom(pat, pi, s, k))
                    return true;
            return false;
        }
        if (si >= s.size())
            return false;
        if (pc != '?' && toLowerAscii(std::string(1, pc)) != toLowerAscii(std::string(1, s[si])))
            return false;
        ++pi;
        ++si;
    }
    return si == s.size();
}

bool globMatchCaseBlind(const std::string &pattern, const std::string &name)
{
    return globFrom(pattern, 0, name, 0);
}

std::vector<fs::path> listCaseBlind(const fs::path &dir, const std::string &pattern)
{
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path d = resolveCaseBlind(dir);
    if (fs::is_directory(d, ec)) {
        for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec))
            if (globMatchCaseBlind(pattern, it->path().filename().string()))
                out.push_back(it->path());
    } else {
        for (const std::string &name : listDiscFolder(dir.string())) // a folder inside an image
            if (globMatchCaseBlind(pattern, name))
                out.push_back(dir / name);
    }
    // Sorting gives a fixed order, since the order of directory iteration is unspecified.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace tw
