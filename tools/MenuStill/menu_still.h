// SPDX-License-Identifier: GPL-3.0-or-later
// The whole menu still: the titles' frames grabbed, the menu picture composed at each size the
// type carries, each coded and all put into one segment item.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu_picture.h"
#include "options.h"
#include "title_frame.h"

namespace menustill {

// One picture of the segment: its size as a multiple of the 352-column base, its stream and how
// large it may be coded.
struct StillKind {
    int scale = 1;
    uint8_t streamId = 0;
    int bufferKb = 0;
    int maxBytes = 0;
};

// VCD: the normal resolution (0xE1, 40 KiB in a 46 KiB buffer) and the high (0xE2, 112 KiB in a
// 224 KiB buffer); SVCD: the high resolution in 0xE1.
std::vector<StillKind> stillKinds(bool svcd);

// The base picture's lines: 288 for PAL, 240 for NTSC.
int baseHeight(bool ntsc);

// The menu picture of one kind from the titles' frames (one per title, in order).
bool composeStill(const Options &opt, const std::vector<FramePtr> &frames, int scale, Picture &picture,
                  std::string &error);

// Grabs the frames, composes, codes and multiplexes; `progress` hears fractions of the work.
bool makeMenuStill(const Options &opt, std::vector<uint8_t> &segment, std::string &error,
                   const std::function<void(double)> &progress);

} // namespace menustill
