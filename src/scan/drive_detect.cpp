// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/drive_detect.h"

#include "base/case_blind.h"
#include "common/casefold.h"
#include "common/disc_image.h"
#include "scan/chosen_discs.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>

namespace tw {

namespace {

// At least seven characters, so the "vts" prefix and the ".vob" suffix cannot overlap: "vts.vob"
// is the shortest name that matches.
bool isVtsVob(const std::string &n)
{
    // vts*.vob, letter case ignored
    return n.size() >= 7 && ::strncasecmp(n.c_str(), "vts", 3) == 0 &&
           ::strcasecmp(n.c_str() + n.size() - 4, ".vob") == 0;
}

bool hasVtsVob(const std::string &videoTs)
{
    DIR *d = ::opendir(videoTs.c_str());
    if (!d) {
        // Inside a disc image; no disc, an unreadable disc: no file found.
        for (const std::string &n : listDiscFolder(videoTs))
            if (isVtsVob(n))
                return true;
        return false;
    }
    bool found = false;
    // Stops at the first match; closedir below runs either way.
    while (const dirent *e = ::readdir(d)) {
        const std::string n = e->d_name;
        // vts*.vob, letter case ignored
        if (n.size() >= 7 && ::strncasecmp(n.c_str(), "vts", 3) == 0 &&
            ::strcasecmp(n.c_str() + n.size() - 4, ".vob") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

bool HoldsDvdVideo(const std::string &root)
{
    // A missing video_ts folder and a video_ts folder without a vts*.vob file both mean no
    // DVD-Video.
    const auto videoTs = FindOnDisc(root, "video_ts");
    return videoTs && hasVtsVob(*videoTs);
}

std::optional<std::string> FindOnDisc(const std::string &folder, const std::string &name)
{
    // A plain folder is searched first; only when that finds nothing is the disc listing
    // consulted, which also reaches inside an image.
    if (auto found = findInFolderCaseBlind(folder, name))
        return found;
    for (const std::string &n : listDiscFolder(folder))
        if (toLowerAscii(n) == toLowerAscii(name)) {
            std::string f = folder;
            // Trailing slashes are dropped so that one '/' joins folder and name: "/mnt/dvd//"
            // gives "/mnt/dvd/VIDEO_TS". The loop stops at one character, so "/" is not emptied.
            while (f.size() > 1 && f.back() == '/')
                f.pop_back();
            return f + "/" + n;
        }
    return std::nullopt;
}

std::string FindDvdDrive(Platform &platform)
{
    // A disc chosen earlier in this process wins while it still holds a DVD-Video; an empty choice
    // is skipped without a check.
    std::string chosen = ChosenDisc();
    if (!chosen.empty() && HoldsDvdVideo(chosen))
        return chosen;
    for (const Drive &drive : platform.drives()) {
        // Non-optical drives and drives without a root are never probed.
        if (!drive.optical || drive.root.empty())
            continue;
        if (HoldsDvdVideo(drive.root))
            return drive.root;
    }
    for (const std::string &root : RememberedDiscs(platform))
        if (HoldsDvdVideo(root))
            return root;
    // The text "-" stands for no drive; ReadVolumeLabel tests for it.
    return "-";
}

std::string ReadVolumeLabel(Platform &platform)
{
    const std::string root = FindDvdDrive(platform);
    if (root == "-")
        return {};
    return platform.volumeLabel(root);
}

std::string DiscFolder(Platform &platform, const std::string &root)
{
    const auto videoTs = FindOnDisc(root, "video_ts");
    if (!videoTs)
        return {};
    // The '/' is appended before shortPath, so the result names the folder with its separator.
    return platform.shortPath(*videoTs + "/");
}

} // namespace tw
