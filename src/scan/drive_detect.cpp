#include "scan/drive_detect.h"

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

std::string withoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

std::string FindNameCaseBlind(const std::string &folder, const std::string &name)
{
    const std::string dir = withoutSlash(folder);
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (const dirent *e = ::readdir(d)) {
        if (::strcmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name; // an exact match wins over another spelling
            break;
        }
        if (found.empty() && ::strcasecmp(e->d_name, name.c_str()) == 0)
            found = e->d_name;
    }
    ::closedir(d);
    if (found.empty())
        return {};
    return (dir == "/" ? std::string() : dir) + "/" + found;
}

std::string FindDvdDrive(Platform &platform)
{
    for (const Drive &drive : platform.drives()) {
        if (!drive.optical || drive.root.empty())
            continue;
        const std::string videoTs = FindNameCaseBlind(drive.root, "video_ts");
        if (!videoTs.empty() && hasVtsVob(videoTs))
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
    const std::string videoTs = FindNameCaseBlind(root, "video_ts");
    if (videoTs.empty())
        return {};
    return platform.shortPath(videoTs + "/");
}

} // namespace tw
