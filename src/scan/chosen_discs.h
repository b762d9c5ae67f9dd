// SPDX-License-Identifier: GPL-3.0-or-later
// Discs on the hard disk that the user chose with the ".." button beside "Input From": a
// DVD-Video folder or an ISO image, each known by its root with a trailing '/' (the folder that
// holds VIDEO_TS, or the image file followed by '/'; see tools/common/disc_image.h).
//
// The disc chosen last in this process comes first in the drive search, before the drives; the
// chosen discs are remembered (the last eight, most recent first) in the settings store, group
// "ChosenDiscs", keys "Disc1" to "Disc8", and come after the drives and TARNWICK_DRIVES, so that a
// later start without a disc in a drive takes the most recent that still exists.
#pragma once
#include <string>
#include <vector>

namespace tw {

class Platform;

inline constexpr int kRememberedDiscs = 8;

// The root of the disc that a path chosen in the dialog names (the folder holding VIDEO_TS, its
// VIDEO_TS folder, a file in it, an ISO image) when that disc holds a DVD-Video; "" otherwise.
std::string ChosenPathDiscRoot(const std::string &path);

// Makes `root` the chosen disc of this process and remembers it first.
void ChooseDisc(Platform &platform, const std::string &root);
// The chosen disc of this process, or "".
std::string ChosenDisc();
// Forgets the chosen disc of this process (the remembered list stays).
void ClearChosenDisc();
// The remembered discs, most recent first.
std::vector<std::string> RememberedDiscs(Platform &platform);

// The text "Input From" shows for a disc found at `root`: its path (the root without its trailing
// '/') for a folder or image (chosen, remembered, or a TARNWICK_DRIVES entry), "DVD-ROM DRIVE"
// for a disc in a drive.
std::string InputFromText(Platform &platform, const std::string &root);

// True when "Input From" (Text3, trimmed) names a disc: "DVD-ROM DRIVE" or a disc's path, that
// is anything but an info file (a name ending in ".twk", letter case ignored).
bool InputIsDisc(const std::string &text3);

} // namespace tw
