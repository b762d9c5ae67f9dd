// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a DVD-Video folder, image or device with libdvdread, quietly: libdvdread's own
// messages go to our logger (errors to standard error) instead of standard output.
#pragma once
#include <dvdread/dvd_reader.h>
#include <string>

namespace tw {

// `path` may be the disc root, its VIDEO_TS folder or any file inside it (an IFO or a VOB), in a
// folder or inside an ISO image (see disc_image.h).
// Returns nullptr and sets `error` when the disc cannot be opened.
dvd_reader_t *openDvd(const std::string &path, std::string &error);

// True once libdvdread has said, opening a drive, that it cannot decrypt: the system's DVD
// decryption library (libdvdcss) is missing or failed to open the disc.
bool dvdreadCannotDecrypt();

// The folder that libdvdread should open for `path` (see openDvd).
std::string dvdRootFor(const std::string &path);

// Opens exactly `root` (a folder, an image file or a device) quietly; nullptr when it fails.
dvd_reader_t *openDvdRoot(const std::string &root);

// The title-set number of an IFO or VOB file name such as VTS_03_0.IFO (0 for VIDEO_TS.IFO,
// -1 when the name is neither).
int titleSetOfFile(const std::string &fileName);

} // namespace tw
