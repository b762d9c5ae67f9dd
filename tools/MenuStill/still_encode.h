// SPDX-License-Identifier: GPL-3.0-or-later
// A still picture coded as Video CDs carry them: one I picture, MPEG-1 (Video CD) or MPEG-2
// (Super Video CD), in a sequence of its own that ends with a sequence end code (a player shows
// the picture when it meets the end code), no larger than the player's buffer for stills.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "menu_picture.h"

namespace menustill {

struct StillCoding {
    bool mpeg2 = false;
    bool ntsc = false;
    int maxBytes = 0; // the largest coded picture: the sequence's buffer size
};

// Codes the picture at the finest quantiser scale whose picture fits maxBytes. False, with the
// reason in `error`, when the encoder cannot be opened or even the coarsest scale does not fit.
bool encodeStill(const Picture &picture, const StillCoding &coding, std::vector<uint8_t> &stream, std::string &error);

} // namespace menustill
