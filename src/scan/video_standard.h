// SPDX-License-Identifier: GPL-3.0-or-later
// What a disc says about its picture: the video standard and the display aspect, as typed values.
#pragma once

namespace tw {

// PAL (25 frames a second, 625 lines) or NTSC (30000/1001, 525 lines); Other where neither is
// known (a description without it, a text that names neither).
enum class VideoFormat { PAL, NTSC, Other };

// The display aspect of a title set's picture; Unknown where the description names neither.
enum class DisplayAspect { Standard, Wide, Unknown };

} // namespace tw
