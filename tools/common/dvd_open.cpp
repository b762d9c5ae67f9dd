// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dvd_open.h"
#include "common/casefold.h"
#include "common/disc_image.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace tw {

// The logger sets this flag and nothing clears it, so once set it stays true for the rest of the
// process.
static std::atomic<bool> gCannotDecrypt{false};

bool dvdreadCannotDecrypt()
{
    return gCannotDecrypt;
}

static void dvdLogger(void *, dvd_logger_level_t level, const char *fmt, va_list args)
{
    char msg[1024];
    // A message longer than the buffer is truncated, which affects only the matching and the
    // printed text.
    std::vsnprintf(msg, sizeof msg, fmt, args);
    // Opening a drive without the system's decryption library (at whatever level it is told).
    if (std::strstr(msg, "Encrypted DVD support unavailable") || std::strstr(msg, "with libdvdcss"))
        gCannotDecrypt = true;
    // Levels are filtered only after the decryption check, so that check sees messages of every
    // level.
    if (level != DVD_LOGGER_LEVEL_ERROR)
        return;
    // Opening a folder (not a device) always draws this one; it is no fault.
    if (std::string(msg).rfind("Couldn't find device name", 0) == 0)
        return;
    std::fprintf(stderr, "libdvdread: %s\n", msg);
}

std::string dvdRootFor(const std::string &path)
{
    ImagePath inImage;
    // For an image or a path inside one, libdvdread opens the image file itself.
    if (splitImagePath(path, inImage))
        return inImage.image;
    fs::path p = resolveCaseBlind(path);
    std::error_code ec;
    if (fs::is_regular_file(p, ec))
        p = p.parent_path();
    if (toUpperAscii(p.filename().string()) == "VIDEO_TS")
        p = p.parent_path();
    // A relative "VIDEO_TS/VTS_01_0.IFO" climbs to an empty path, which becomes ".", the current
    // folder.
    if (p.empty())
        p = ".";
    return p.string();
}

dvd_reader_t *openDvd(const std::string &path, std::string &error)
{
    const std::string root = dvdRootFor(path);
    std::error_code ec;
    // Existence is checked first so the error can tell a missing path from a disc that will not
    // open.
    if (!fs::exists(root, ec)) {
        error = "no such disc or folder: " + path;
        return nullptr;
    }
    dvd_reader_t *dvd = openDvdRoot(root);
    if (!dvd)
        error = "cannot open the DVD-Video at " + root;
    return dvd;
}

dvd_reader_t *openDvdRoot(const std::string &root)
{
    // The callback struct is static so that it outlives every reader that uses it.
    static const dvd_logger_cb cb = {dvdLogger};
    return DVDOpen2(nullptr, &cb, root.c_str());
}

int titleSetOfFile(const std::string &fileName)
{
    const std::string n = toUpperAscii(fs::path(fileName).filename().string());
    if (n.rfind("VIDEO_TS.", 0) == 0)
        return 0;
    // For example, "vts_03_1.vob" is upper-cased and gives 3; results range from 0 to 99.
    if (n.size() >= 8 && n.rfind("VTS_", 0) == 0 && isdigit((unsigned char)n[4]) && isdigit((unsigned char)n[5]) &&
        n[6] == '_')
        return (n[4] - '0') * 10 + (n[5] - '0');
    return -1;
}

} // namespace tw
