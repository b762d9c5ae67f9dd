// SPDX-License-Identifier: GPL-3.0-or-later
// DVD-Video discs held in an ISO image file, read in place: no mounting, no root.
//
// A file inside an image is addressed by a path that goes on past the image file:
// /films/Film.iso/VIDEO_TS/VTS_01_1.VOB names VTS_01_1.VOB of the image /films/Film.iso, and
// /films/Film.iso/ is the image's root, the way a mount folder is a drive's. Every reader of
// disc files (the scan's listing, vStrip, ChapterXtractor, the program's drive search) goes
// through the functions below, so such paths work wherever a disc folder's paths do. The
// image's files are found through its UDF file system with libdvdread (a DVD-Video image has
// one) and read straight from the image file at their place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// The image file and the path inside it ("" for the image's root; no leading '/').
struct ImagePath {
    std::string image;
    std::string inner;
};

// True when `path` names the root of an image or a place inside one: some leading part of it is
// a regular file that holds a DVD-Video image, and the path either ends there or goes on.
bool splitImagePath(const std::string &path, ImagePath &out);

// True when `file` is a regular file holding a UDF file system with a VIDEO_TS folder.
bool isDvdImage(const std::string &file);

// A file of a disc: in a folder (offset 0) or inside an image (offset = its place in the image).
struct DiscFile {
    std::string host;    // the file to read: the file itself, or the image
    uint64_t offset = 0; // where its bytes start in `host`
    uint64_t size = 0;
};

// Finds a plain file, or a file inside an image (names compared without regard to case).
bool findDiscFile(const std::string &path, DiscFile &out);

// True when `path` names an image's root, or a file or folder inside an image.
bool discPathExists(const std::string &path);

// Names in a folder of a disc (plain folder or inside an image), "" entries never; empty when
// the folder cannot be read. Inside an image only the DVD-Video names are listed: VIDEO_TS at
// the root; VIDEO_TS.IFO/.BUP/.VOB and VTS_nn_k.IFO/.BUP/.VOB in VIDEO_TS.
std::vector<std::string> listDiscFolder(const std::string &folder);

// The root of the disc that `path` names, with a trailing '/': the image file for an image or a
// place inside one (/films/Film.iso/); for a folder, the folder that holds VIDEO_TS, when `path`
// is that folder, its VIDEO_TS folder or a file in VIDEO_TS (VIDEO_TS.IFO). "" when `path` names
// no DVD-Video.
std::string discRootOf(const std::string &path);

// The UDF volume identifier of an image, or "".
std::string imageVolumeId(const std::string &image);

} // namespace tw
