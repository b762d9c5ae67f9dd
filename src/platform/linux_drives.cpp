// SPDX-License-Identifier: GPL-3.0-or-later
// Optical drives, TARNWICK_DRIVES folders and volume labels.
//
// The drives are the mounted optical drives (/sys/block/srN, in device order), then every
// entry of TARNWICK_DRIVES (colon-separated), each taken as an optical drive. A root is the mount
// folder with a trailing '/'; for an entry, the root of the disc it names (a DVD-Video folder, its
// VIDEO_TS folder or a file in it, or an ISO image: Film.iso/), or the entry as a folder when it
// names no disc (yet).
#include "platform/linux_platform.h"

#include "common/disc_image.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tw {

namespace {

namespace fs = std::filesystem;

std::string withSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string withoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The optical block devices, srN in numeric order.
std::vector<std::string> opticalDevices()
{
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/sys/block", ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 2 && name.compare(0, 2, "sr") == 0 &&
            std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            found.emplace_back(std::atoi(name.c_str() + 2), "/dev/" + name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto &f : found)
        out.push_back(f.second);
    return out;
}

std::string canonicalDevice(const QByteArray &dev)
{
    std::error_code ec;
    const fs::path p = fs::canonical(dev.toStdString(), ec);
    return ec ? dev.toStdString() : p.string();
}

// Where the device is mounted, or "".
std::string mountPointOf(const std::string &device)
{
    for (const QStorageInfo &si : QStorageInfo::mountedVolumes())
        if (canonicalDevice(si.device()) == device)
            return si.rootPath().toStdString();
    return {};
}

std::vector<std::string> driveFolders()
{
    std::vector<std::string> out;
    const char *v = std::getenv("TARNWICK_DRIVES");
    if (!v)
        return out;
    const std::string all = v;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(start, end - start);
        if (!item.empty()) {
            const std::string root = discRootOf(item);
            out.push_back(
                !root.empty()
                    ? root
                    : withSlash(
                          QDir::cleanPath(QFileInfo(QString::fromStdString(item)).absoluteFilePath()).toStdString()));
        }
        start = end + 1;
    }
    return out;
}

// The ISO 9660 volume identifier of a block device, trimmed, or "".
std::string isoVolumeId(const std::string &device)
{
    std::ifstream in(device, std::ios::binary);
    if (!in)
        return {};
    char pvd[2048];
    in.seekg(16 * 2048);
    if (!in.read(pvd, sizeof pvd) || pvd[0] != 1 || std::string(pvd + 1, 5) != "CD001")
        return {};
    std::string id(pvd + 40, 32);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\0'))
        id.pop_back();
    return id;
}

} // namespace

std::vector<Drive> LinuxPlatform::drives()
{
    std::vector<Drive> out;
    for (const std::string &dev : opticalDevices()) {
        const std::string mount = mountPointOf(dev);
        if (!mount.empty())
            out.push_back({withSlash(mount), true});
    }
    for (const std::string &folder : driveFolders())
        out.push_back({folder, true, true});
    return out;
}

std::string LinuxPlatform::volumeLabel(const std::string &root)
{
    if (root.empty())
        return {};
    const std::string folder = withoutSlash(root);

    // A disc image: the volume name it carries, else the image's name without its extension.
    ImagePath image;
    if (splitImagePath(root, image) && image.inner.empty()) {
        const std::string id = imageVolumeId(image.image);
        return id.empty() ? fs::path(image.image).stem().string() : id;
    }

    // A mounted file system: its own label (a loop-mounted disc image in TARNWICK_DRIVES too).
    const QStorageInfo si(QString::fromStdString(folder));
    const bool isMountRoot = si.isValid() && withoutSlash(si.rootPath().toStdString()) == folder;
    if (isMountRoot) {
        if (!si.name().isEmpty())
            return si.name().toStdString();
        const std::string dev = canonicalDevice(si.device());
        for (const std::string &opt : opticalDevices())
            if (opt == dev)
                return isoVolumeId(dev);
    }

    // A folder standing in for a drive (listed in TARNWICK_DRIVES, or chosen): its own name.
    if (!discRootOf(folder).empty())
        return fs::path(folder).filename().string();
    for (const std::string &f : driveFolders())
        if (withoutSlash(f) == folder)
            return fs::path(folder).filename().string();
    return {};
}

} // namespace tw
