#include "scan/drive_detect.h"

#include "base/case_blind.h"

#include <dirent.h>
#include <cstring>
#include <strings.h>

namespace tw {

namespace {

bool hasVtsVob(const std::string &videoTs)
{
    DIR *d = ::opendir(videoTs.c_str());
    if (!d)
        return false; // no disc, unreadable disc: no file found
    bool found = false;
    while (const dirent *e = ::readdir(d)) {
        const std::string n = e->d_name;
        // vts*.vob, letter case ignored
        if (n.size() >= 7 && ::strncasecmp(n.c_str(), "vts", 3) == 0
            && ::strcasecmp(n.c_str() + n.size() - 4, ".vob") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

std::string FindDvdDrive(Platform &platform)
{
    for (const Drive &drive : platform.drives()) {
        if (!drive.optical || drive.root.empty())
            continue;
        const auto videoTs = findInFolderCaseBlind(drive.root, "video_ts");
        if (videoTs && hasVtsVob(*videoTs))
            return drive.root;
    }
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
    const auto videoTs = findInFolderCaseBlind(root, "video_ts");
    if (!videoTs)
        return {};
    return platform.shortPath(*videoTs + "/");
}

} // namespace tw
