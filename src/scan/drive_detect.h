// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the drive that holds a DVD-Video disc, and its volume label.
#pragma once
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tw {

// The root (with a trailing '/') of the first drive whose video_ts folder holds a vts*.vob file
// (names compared without regard to case), or "-" when no drive qualifies. Drives come in this
// order: the disc chosen in this process (scan/chosen_discs.h), the platform's drives (mounted
// optical drives, then TARNWICK_DRIVES entries), then the remembered chosen discs. A disc may be
// a folder or an ISO image (tools/common/disc_image.h). Nothing is remembered: every call looks
// again.
std::string FindDvdDrive(Platform &platform);

// The volume label of the disc FindDvdDrive finds now; "" when it has none or no drive
// qualifies any more.
std::string ReadVolumeLabel(Platform &platform);

// True when the disc at `root` holds a DVD-Video: its video_ts folder holds a vts*.vob file.
bool HoldsDvdVideo(const std::string &root);

// The entry `name` of a disc's folder (plain, or inside an image), found without regard to case,
// as folder + "/" + the entry's own name; nullopt when there is none.
std::optional<std::string> FindOnDisc(const std::string &folder, const std::string &name);

// The disc folder of a drive root: the short form of root + video_ts + "/", the video_ts folder
// found without regard to case (a disc's VIDEO_TS keeps its own spelling). "" when missing.
std::string DiscFolder(Platform &platform, const std::string &root);

} // namespace tw
