// SPDX-License-Identifier: GPL-3.0-or-later
// DVD-Video subpicture units: the control sequences that say when and how a unit is shown, and
// the run-length coded pixels of its two fields.
//
// A unit is: its size (2 bytes), the offset of its first control sequence (2 bytes), the pixel
// data, then the control sequences. Each sequence is a delay (2 bytes, in units of 1024/90000 s
// from the unit's time stamp), the offset of the next sequence (the last points to itself) and
// commands up to 0xFF: 0x00 forced start of display, 0x01 start of display, 0x02 stop of
// display, 0x03 colours (2 bytes), 0x04 contrast (2 bytes), 0x05 display area (6 bytes), 0x06
// offsets of the two fields' pixel data (4 bytes), 0x07 colour and contrast changes (a length
// that counts itself, then data).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::spu {

// The delay unit of control sequences, in 90 kHz ticks.
constexpr int64_t kDelayTicks = 1024;
// The largest unit a stream may carry.
constexpr size_t kMaxUnitSize = 0xFFFF;

// What a unit's control sequences set up to and including its start of display, and when the
// display stops.
struct Control {
    bool shown = false;                   // it has a start of display (forced or not)
    bool forced = false;                  // that start is the forced one (0x00)
    int startDelay = 0;                   // in kDelayTicks from the unit's time stamp
    int stopDelay = -1;                   // the first stop after the start; -1: none
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1; // display area, inclusive
    int topOffset = 0, bottomOffset = 0;  // where the two fields' pixel data start
    uint8_t colour[4] = {0, 0, 0, 0};     // palette entry of each pixel value 0..3
    uint8_t alpha[4] = {0, 0, 0, 0};      // opacity of each pixel value, 0 (none) .. 15 (full)

    int width() const { return x2 >= x1 ? x2 - x1 + 1 : 0; }
    int height() const { return y2 >= y1 ? y2 - y1 + 1 : 0; }
};

// The size a unit gives itself in its first two bytes (0 when fewer are given).
size_t unitSize(const uint8_t *unit, size_t available);

// Reads the control sequences of a whole unit (`size` bytes); false when they cannot be
// followed (offsets out of the unit, an unknown command, a loop).
bool readControl(const uint8_t *unit, size_t size, Control &control);

// The unit's pixels: width() x height() values 0..3, line by line, top line first; the even
// lines from the top field's data, the odd ones from the bottom field's. False when the area or
// the field offsets do not fit the unit, or the area is larger than 1024 x 1024.
bool decodePixels(const uint8_t *unit, size_t size, const Control &control, std::vector<uint8_t> &pixels);

} // namespace tw::spu
