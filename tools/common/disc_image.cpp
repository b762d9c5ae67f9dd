// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/disc_image.h"
#include "common/casefold.h"
#include "common/dvd_open.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dvdread/dvd_udf.h>

namespace fs = std::filesystem;

namespace tw {

namespace {

// An image opened for the lifetime of one lookup.
struct OpenImage {
    // Owns the reader for the lifetime of the object and is null when openDvdRoot fails; every
    // member checks it before use, and the destructor closes only a reader that was opened.
    dvd_reader_t *dvd = nullptr;
    explicit OpenImage(const std::string &image) : dvd(openDvdRoot(image)) {}
    ~OpenImage()
    {
        if (dvd)
            DVDClose(dvd);
    }
    // The UDF place of a file ("/VIDEO_TS/VTS_01_0.IFO"): sector and size; false when missing.
    bool find(const std::string &udfPath, uint32_t &sector, uint32_t &size) const
    {
        // A failed open reads as a missing file, so callers need no separate error path for an
        // unreadable image.
        if (!dvd)
            return false;
        std::string name = udfPath; // UDFFindFile may write into the name it is given
        sector = UDFFindFile(dvd, name.data(), &size);
        // A returned sector of 0 is taken to mean the file was not found.
        return sector != 0;
    }
    bool has(const std::string &udfPath) const
    {
        uint32_t sector = 0, size = 0;
        return find(udfPath, sector, size);
    }
};

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool isRegularFile(const fs::path &p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

bool isDvdImage(const std::string &file)
{
    // Only regular files are opened, because openDvdRoot also accepts folders and devices, which
    // must not count as images.
    if (!isRegularFile(file))
        return false;
    // The temporary closes the image at the end of this expression.
    return OpenImage(file).has("/VIDEO_TS/VIDEO_TS.IFO");
}

bool splitImagePath(const std::string &pathIn, ImagePath &out)
{
    if (pathIn.empty())
        return false;
    // The path is made absolute and normalised, so '.' and '..' are gone before the components are
    // walked from the root.
    const fs::path p = resolveCaseBlind(fs::absolute(fs::path(pathIn)).lexically_normal());
    fs::path prefix = p.root_path();
    const fs::path rel = p.relative_path();
    auto it = rel.begin();
    const auto end = rel.end();
    std::error_code ec;
    // The prefix grows one component at a time, and the first component that is not a directory
    // must be the image. For example, /films/Film.iso/VIDEO_TS/VTS_01_1.VOB gives image
    // "/films/Film.iso" and inner "VIDEO_TS/VTS_01_1.VOB".
    for (; it != end; ++it) {
        if (it->empty())
            continue; // the empty last element of a path ending in '/'
        prefix /= *it;
        // A status error counts as "not a directory" and falls through to the file test below.
        if (fs::is_directory(prefix, ec))
            continue;
        if (!fs::is_regular_file(prefix, ec) || !isDvdImage(prefix.string()))
            return false;
        std::string inner;
        for (++it; it != end; ++it) {
            if (it->empty())
                continue;
            // The inner part is joined with '/' whatever the platform separator is, because UDF
            // paths use '/'.
            if (!inner.empty())
                inner += '/';
            inner += it->string();
        }
        out.image = prefix.string();
        out.inner = inner;
        return true;
    }
    // A path made only of folders is not inside an image.
    return false;
}

bool findDiscFile(const std::string &path, DiscFile &out)
{
    // A real file on disk wins over a lookup inside an image.
    const fs::path plain = resolveCaseBlind(path);
    std::error_code ec;
    if (fs::is_regular_file(plain, ec)) {
        out.host = plain.string();
        out.offset = 0;
        out.size = fs::file_size(plain, ec);
        // If file_size fails, the result is false, even though the file exists.
        return !ec;
    }
    ImagePath ip;
    // An empty inner part is the image root, which is not a file.
    if (!splitImagePath(path, ip) || ip.inner.empty())
        return false;
    uint32_t sector = 0, size = 0;
    // The name is upper-cased and prefixed with '/', so video_ts/vts_01_1.vob matches the
    // upper-case names that listDiscFolder probes.
    if (!OpenImage(ip.image).find("/" + toUpperAscii(ip.inner), sector, size))
        return false;
    out.host = ip.image;
    // The sector is a logical block number; for example, sector 300 times 2048 gives a byte offset
    // of 614400 in the image.
    out.offset = uint64_t(sector) * DVD_VIDEO_LB_LEN;
    out.size = size;
    return true;
}

bool discPathExists(const std::string &path)
{
    ImagePath ip;
    if (!splitImagePath(path, ip))
        return false;
    // The image root exists once splitImagePath has accepted the image.
    if (ip.inner.empty())
        return true;
    DiscFile file;
    // A folder inside the image, such as VIDEO_TS, counts as existing when its listing is not
    // empty.
    return findDiscFile(path, file) || !listDiscFolder(path).empty();
}

std::vector<std::string> listDiscFolder(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path plain = resolveCaseBlind(folder);
    if (fs::is_directory(plain, ec)) {
        // A read error ends the loop, and the names gathered so far are returned.
        for (fs::directory_iterator it(plain, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }
    ImagePath ip;
    if (!splitImagePath(folder, ip))
        return names;
    const OpenImage img(ip.image);
    const std::string inner = toUpperAscii(ip.inner);
    // At the image root, only VIDEO_TS is ever listed.
    if (inner.empty()) {
        if (img.has("/VIDEO_TS/VIDEO_TS.IFO"))
            names.push_back("VIDEO_TS");
        return names;
    }
    // Any other folder inside an image lists nothing.
    if (inner != "VIDEO_TS")
        return names;
    const auto probe = [&](const std::string &name) {
        if (img.has("/VIDEO_TS/" + name))
            names.push_back(name);
    };
    for (const char *ext : {"IFO", "BUP", "VOB"})
        probe(std::string("VIDEO_TS.") + ext);
    // Title sets 01 to 99 (a disc may skip numbers); a set has an IFO or at least its backup.
    for (int vts = 1; vts <= 99; ++vts) {
        char stem[16];
        // For example, vts 7 gives the stem "VTS_07_".
        std::snprintf(stem, sizeof stem, "VTS_%02d_", vts);
        const size_t before = names.size();
        probe(std::string(stem) + "0.IFO");
        probe(std::string(stem) + "0.BUP");
        // VOBs are probed only for a set that has an IFO or a BUP, so each absent set costs two
        // lookups instead of twelve.
        if (names.size() == before)
            continue;
        for (int k = 0; k <= 9; ++k)
            probe(std::string(stem) + std::to_string(k) + ".VOB");
    }
    return names;
}

std::string discRootOf(const std::string &path)
{
    // An empty path gives "", the same as "no DVD-Video".
    if (path.empty())
        return {};
    ImagePath ip;
    if (splitImagePath(path, ip))
        return ip.image + "/";
    fs::path p = resolveCaseBlind(fs::absolute(fs::path(path)).lexically_normal());
    // A trailing '/' leaves an empty filename, which is dropped so that the parent_path steps
    // below climb real components.
    if (p.filename().empty())
        p = p.parent_path();
    std::error_code ec;
    if (fs::is_regular_file(p, ec))
        p = p.parent_path();
    // For example, /discs/Film/VIDEO_TS/VIDEO_TS.IFO goes to /discs/Film/VIDEO_TS and then to
    // /discs/Film.
    if (toUpperAscii(p.filename().string()) == "VIDEO_TS")
        p = p.parent_path();
    // The candidate counts as a disc root only if it holds a VIDEO_TS folder, whatever that
    // folder's case.
    if (!fs::is_directory(resolveCaseBlind(p / "video_ts"), ec))
        return {};
    std::string root = p.string();
    // A root of "/" already ends with the separator, so none is added.
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

std::string imageVolumeId(const std::string &image)
{
    const OpenImage img(image);
    if (!img.dvd)
        return {};
    // The buffer is zero-filled, so the copy into s always stops at a terminator.
    char id[33] = {};
    if (UDFGetVolumeIdentifier(img.dvd, id, sizeof id) <= 0)
        return {};
    std::string s = id;
    // Trailing padding is trimmed, so "FILM   " becomes "FILM".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

} // namespace tw
