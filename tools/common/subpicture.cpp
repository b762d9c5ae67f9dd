// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/subpicture.h"

#include <algorithm>

namespace tw::spu {

size_t unitSize(const uint8_t *unit, size_t available)
{
    return available < 2 ? 0 : (size_t(unit[0]) << 8) | unit[1];
}

namespace {

int read16(const uint8_t *p)
{
    return (p[0] << 8) | p[1];
}

// Bytes of arguments after each command of 0x00..0x06; 0x07 gives its own length.
int argumentBytes(uint8_t command)
{
    static const int kArgs[7] = {0, 0, 0, 2, 2, 6, 4};
    return command < 7 ? kArgs[command] : -1;
}

// One command with its arguments at `p`, of a sequence that runs at `delay`. Its settings count
// unless the display started in an earlier sequence (`startedBefore`).
void applyCommand(const uint8_t *p, bool startedBefore, int delay, Control &c)
{
    switch (p[0]) {
    case 0x00:
    case 0x01:
        if (!c.shown) {
            c.shown = true;
            c.forced = p[0] == 0x00;
            c.startDelay = delay;
        }
        break;
    case 0x02:
        if (c.shown && c.stopDelay < 0)
            c.stopDelay = delay;
        break;
    case 0x03:
    case 0x04: {
        if (startedBefore)
            break;
        uint8_t *v = p[0] == 0x03 ? c.colour : c.alpha;
        v[3] = p[1] >> 4;
        v[2] = p[1] & 0x0F;
        v[1] = p[2] >> 4;
        v[0] = p[2] & 0x0F;
        break;
    }
    case 0x05:
        if (!startedBefore) {
            c.x1 = (p[1] << 4) | (p[2] >> 4);
            c.x2 = ((p[2] & 0x0F) << 8) | p[3];
            c.y1 = (p[4] << 4) | (p[5] >> 4);
            c.y2 = ((p[5] & 0x0F) << 8) | p[6];
        }
        break;
    case 0x06:
        if (!startedBefore) {
            c.topOffset = read16(p + 1);
            c.bottomOffset = read16(p + 3);
        }
        break;
    default:
        break;
    }
}

// The commands of the sequence whose commands start at `pos` and end before `end`; false when
// one is unknown or runs past the end.
bool readSequence(const uint8_t *unit, size_t pos, size_t end, int delay, bool startedBefore, Control &c)
{
    while (pos < end && unit[pos] != 0xFF) {
        const uint8_t command = unit[pos];
        size_t length = 0;
        if (command == 0x07) {
            if (pos + 3 > end)
                return false;
            length = 1 + size_t(read16(unit + pos + 1));
            if (length < 3)
                return false;
        } else {
            const int args = argumentBytes(command);
            if (args < 0)
                return false;
            length = 1 + size_t(args);
        }
        if (pos + length > end)
            return false;
        applyCommand(unit + pos, startedBefore, delay, c);
        pos += length;
    }
    return pos < end;
}

} // namespace

bool readControl(const uint8_t *unit, size_t size, Control &c)
{
    c = Control{};
    if (size < 4 || unitSize(unit, size) != size)
        return false;
    size_t pos = size_t(read16(unit + 2));
    for (int k = 0; k < 256; ++k) {
        if (pos < 4 || pos + 4 > size)
            return false;
        const int delay = read16(unit + pos);
        const size_t next = size_t(read16(unit + pos + 2));
        // Settings of later sequences change what is shown while it is shown: not followed.
        if (!readSequence(unit, pos + 4, size, delay, c.shown, c))
            return false;
        if (next == pos)
            return true;
        if (next <= pos)
            return false; // sequences follow each other; a pointer back would loop
        pos = next;
    }
    return false;
}

namespace {

// Reads nibbles from `data` [pos, end); past the end it reads zeros.
class NibbleReader {
public:
    NibbleReader(const uint8_t *data, size_t pos, size_t end) : data_(data), bit_(pos * 2), end_(end * 2) {}
    unsigned next()
    {
        if (bit_ >= end_) {
            ++bit_;
            return 0;
        }
        const uint8_t b = data_[bit_ / 2];
        const unsigned v = (bit_ & 1) ? (b & 0x0F) : (b >> 4);
        ++bit_;
        return v;
    }
    void alignToByte() { bit_ = (bit_ + 1) & ~size_t(1); }
    bool overran() const { return bit_ > end_; }

private:
    const uint8_t *data_;
    size_t bit_, end_;
};

// One line of `width` pixels.
void decodeLine(NibbleReader &r, int width, uint8_t *line)
{
    int x = 0;
    while (x < width) {
        unsigned v = 0;
        for (unsigned limit = 1; v < limit && limit <= 0x40; limit <<= 2)
            v = (v << 4) | r.next();
        const uint8_t value = uint8_t(v & 3);
        int run = v < 4 ? width - x : int(v >> 2); // a run of 0: to the end of the line
        if (run > width - x)
            run = width - x;
        for (int k = 0; k < run; ++k)
            line[x + k] = value;
        x += run;
    }
    r.alignToByte();
}

} // namespace

bool decodePixels(const uint8_t *unit, size_t size, const Control &c, std::vector<uint8_t> &pixels)
{
    const int w = c.width(), h = c.height();
    pixels.clear();
    // A DVD picture is at most 720 x 576: a larger area is damage, not a picture to allocate.
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024 || size < 4)
        return false;
    const size_t end = std::min(size, size_t(read16(unit + 2))); // the pixels end where control starts
    // A field without lines (a unit one line high) may point at the end of the pixel data.
    if (c.topOffset < 4 || c.bottomOffset < 4 || size_t(c.topOffset) >= end || size_t(c.bottomOffset) > end)
        return false;
    pixels.assign(size_t(w) * size_t(h), 0);
    NibbleReader top(unit, size_t(c.topOffset), end), bottom(unit, size_t(c.bottomOffset), end);
    for (int y = 0; y < h; ++y)
        decodeLine((y & 1) ? bottom : top, w, pixels.data() + size_t(y) * size_t(w));
    return true;
}

} // namespace tw::spu
