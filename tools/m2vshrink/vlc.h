// SPDX-License-Identifier: GPL-3.0-or-later
// The variable-length code tables of MPEG-2 video that a requantiser reads and writes: every
// code the slices hold up to the DCT coefficients, each table decoded by one look-up of the
// next bits.
#pragma once
#include "bits.h"

#include <array>
#include <cstdint>
#include <vector>

namespace m2vshrink {

struct Code {
    unsigned bits = 0;
    int length = 0; // 0: no such code
};

// Macroblock type flags.
enum MacroblockFlag : unsigned { kQuant = 1, kForward = 2, kBackward = 4, kPattern = 8, kIntra = 16 };

// A table read by looking up the next `width` bits.
class VlcTable {
public:
    explicit VlcTable(int width) : width_(width), entries_(size_t(1) << width) {}
    void add(const char *bits, int value);
    // The value of the code at the reader, which moves past it; false for no valid code.
    bool read(BitReader &r, int &value) const
    {
        const Entry e = entries_[r.peek(width_)];
        if (e.length == 0)
            return false;
        r.skip(e.length);
        value = e.value;
        return true;
    }

private:
    struct Entry {
        int16_t value = 0;
        uint8_t length = 0;
    };
    int width_;
    std::vector<Entry> entries_;
};

struct CoefficientEntry {
    enum Kind : uint8_t { Invalid, Value, EndOfBlock, Escape, Longer };
    uint8_t run = 0, level = 0, length = 0;
    Kind kind = Invalid;
};

// A DCT coefficient table, read in two looks: codes of up to 10 bits by their first 10 bits;
// the longer ones (7 leading zeros and more, 12 to 16 bits) by the 9 bits after those zeros.
struct CoefficientTable {
    CoefficientEntry shortCodes[1024]; // Longer where the first 7 bits are zeros
    CoefficientEntry longCodes[512];
    // The entry of the code in the top 16 bits of `next16`.
    const CoefficientEntry &at(uint32_t next16) const
    {
        const CoefficientEntry &e = shortCodes[next16 >> 6];
        return e.kind == CoefficientEntry::Longer ? longCodes[next16 & 511] : e;
    }
};

struct Vlc {
    Vlc();
    VlcTable addressIncrement{11}; // 0 for the escape (+33)
    VlcTable blockPattern{9};
    std::array<Code, 64> blockPatternCode{};
    VlcTable motionCode{10}; // magnitude; a sign bit follows a non-zero one
    VlcTable dmVector{2};
    VlcTable dcSize[2] = {VlcTable(9), VlcTable(10)};                                  // luminance, chrominance
    VlcTable macroblockType[4] = {VlcTable(1), VlcTable(2), VlcTable(6), VlcTable(6)}; // by picture type 1 to 3
    std::array<std::array<Code, 32>, 4> typeCode{};                                    // [picture type][flags]
    // The two coefficient tables (0: the first, 1: the intra table).
    CoefficientTable coefficient[2];
    // The code of (run, level magnitude) in either table with room for its sign bit, as
    // (code << 1) << 5 | (length + 1); 0 where the pair has no code (an escape codes it).
    uint32_t coefficientOut[2][64][64] = {};
    Code endOfBlock[2];
    Code escape;
};

// The tables, built once.
const Vlc &vlc();

} // namespace m2vshrink
