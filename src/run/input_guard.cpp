// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/input_guard.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

#include "base/case_blind.h"
#include "scan/drive_detect.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The path with every link and "." or ".." of its existing part resolved, without a trailing '/'.
fs::path realPath(const std::string &path)
{
    std::error_code ec;
    fs::path real = fs::weakly_canonical(pathCaseBlind(path), ec);
    if (ec)
        real = fs::path(path).lexically_normal();
    if (!real.has_filename() && real.has_parent_path() && real != real.root_path())
        real = real.parent_path();
    return real;
}

// The device and inode of the path and of each folder above it that exists.
std::vector<FileId> selfAndAbove(fs::path path)
{
    std::vector<FileId> ids;
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            ids.emplace_back(st.st_dev, st.st_ino);
        if (!path.has_relative_path())
            break;
        path = path.parent_path();
    }
    return ids;
}

bool within(const fs::path &inner, const fs::path &outer)
{
    const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    (void)i;
    return o == outer.end();
}

// True when `a` is `b` or lies inside it, by path or by device and inode.
bool isOrInside(const fs::path &a, const fs::path &b)
{
    if (within(a, b))
        return true;
    struct stat st {};
    if (::stat(b.c_str(), &st) != 0)
        return false;
    const std::vector<FileId> ids = selfAndAbove(a);
    return std::find(ids.begin(), ids.end(), FileId(st.st_dev, st.st_ino)) != ids.end();
}

std::string refusal(const std::string &output, const std::string &input)
{
    return "ERROR:\rThe output " + output + " would replace or lie inside the disc being converted (" + input +
           ").\rTarnwick never writes over or into its input: choose another output folder or file name.";
}

} // namespace

std::string OutputTouchesInput(const ConversionJob &job, const std::vector<std::string> &paths)
{
    if (!job.inputIsDisc() || job.discRoot.empty())
        return {};
    std::string root = job.discRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::error_code ec;
    const bool image = fs::is_regular_file(root, ec);
    // The disc: the image file, or the folder's video_ts folder.
    const fs::path input = realPath(image ? root : FindOnDisc(job.discRoot, "video_ts").value_or(root));
    for (const std::string &p : paths) {
        const fs::path out = realPath(p);
        if (isOrInside(out, input) || isOrInside(input, out))
            return refusal(p, input.string());
    }
    return {};
}

} // namespace tw
