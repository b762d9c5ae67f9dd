// Finding the drive that holds a DVD-Video disc, and its volume label.
#pragma once
#include <string>

#include "platform/platform.h"

namespace tw {

// The root (with a trailing '/') of the first optical drive whose video_ts folder holds a
// vts*.vob file (names compared without regard to case), or "-" when no drive qualifies.
// Drives come in the platform's order: mounted optical drives, then TARNWICK_DRIVES folders.
// Nothing is remembered: every call looks again.
std::string FindDvdDrive(Platform &platform);

// The volume label of the disc FindDvdDrive finds now; "" when it has none or no drive
// qualifies any more.
std::string ReadVolumeLabel(Platform &platform);

// The disc folder of a drive root: the short form of root + video_ts + "/", the video_ts folder
// found without regard to case (a disc's VIDEO_TS keeps its own spelling). "" when missing.
std::string DiscFolder(Platform &platform, const std::string &root);

} // namespace tw
