// SPDX-License-Identifier: GPL-3.0-or-later
#include "vStrip/ifo_check.h"

#include <cstring>

namespace tw {

namespace {

uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

constexpr size_t kSector = 2048;
constexpr size_t kPgcSize = 236; // fixed part of a program chain
constexpr size_t kCellPlaybackSize = 24;
constexpr size_t kCellPositionSize = 4;
constexpr size_t kCommandSize = 8;

// One program chain at `base` (absolute), inside a table that ends at `end` (absolute, exclusive).
bool checkChain(const std::vector<uint8_t> &b, size_t base, size_t end, int number, std::string &why)
{
    auto fail = [&](const std::string &what) {
        why = "program chain " + std::to_string(number) + ": " + what;
        return false;
    };
    if (base + kPgcSize > end)
        return fail("lies past the end of the chain table");
    const uint8_t *p = b.data() + base;
    const size_t programs = p[2], cells = p[3];
    const size_t commandOff = be16(p + 0xE4), mapOff = be16(p + 0xE6), playbackOff = be16(p + 0xE8),
                 positionOff = be16(p + 0xEA);
    if (programs > cells)
        return fail("more programs than cells");
    auto inside = [&](size_t off, size_t len) { return off >= kPgcSize && base + off + len <= end; };
    if (programs && !inside(mapOff, programs))
        return fail("program map out of bounds");
    if (cells && !inside(playbackOff, cells * kCellPlaybackSize))
        return fail("cell table out of bounds");
    if (cells && !inside(positionOff, cells * kCellPositionSize))
        return fail("cell positions out of bounds");
    if (commandOff) {
        if (!inside(commandOff, kCommandSize))
            return fail("command table out of bounds");
        const uint8_t *c = p + commandOff;
        const size_t count = size_t(be16(c)) + be16(c + 2) + be16(c + 4);
        const size_t last = be16(c + 6);
        if (count > 255 || kCommandSize + count * kCommandSize > last + 1 || !inside(commandOff, last + 1))
            return fail("command table out of bounds");
    }
    for (size_t i = 0; i < programs; ++i) {
        const uint8_t entry = p[mapOff + i];
        if (entry == 0 || entry > cells)
            return fail("program " + std::to_string(i + 1) + " names no cell of the chain");
    }
    return true;
}

} // namespace

bool checkTitleSetIfo(const std::vector<uint8_t> &b, std::string &why)
{
    if (b.size() < kSector) {
        why = "too short";
        return false;
    }
    if (b.size() > kMaxIfoBytes) {
        why = "too large for an IFO file";
        return false;
    }
    if (std::memcmp(b.data(), "DVDVIDEO-VTS", 12) != 0) {
        why = "not a title-set IFO (no DVDVIDEO-VTS mark)";
        return false;
    }
    const uint64_t pgcit = uint64_t(be32(b.data() + 0xCC)) * kSector;
    if (pgcit == 0 || pgcit + 8 > b.size()) {
        why = "the program chain table lies outside the file";
        return false;
    }
    const uint8_t *t = b.data() + pgcit;
    const size_t chains = be16(t);
    const uint64_t lastByte = be32(t + 4);
    const size_t end = size_t(std::min<uint64_t>(pgcit + lastByte + 1, b.size()));
    if (pgcit + lastByte + 1 > b.size()) {
        why = "the program chain table runs past the end of the file";
        return false;
    }
    if (chains == 0) {
        why = "the program chain table is empty";
        return false;
    }
    if (8 + uint64_t(chains) * 8 > lastByte + 1) {
        why = "the program chain table claims " + std::to_string(chains) + " chains but has room for " +
              std::to_string(lastByte + 1 >= 8 ? (lastByte + 1 - 8) / 8 : 0);
        return false;
    }
    for (size_t i = 0; i < chains; ++i) {
        const uint64_t start = be32(t + 8 + i * 8 + 4);
        if (start < 8 + chains * 8 || pgcit + start >= end) {
            why = "program chain " + std::to_string(i + 1) + " starts outside the chain table";
            return false;
        }
        if (!checkChain(b, size_t(pgcit + start), end, int(i + 1), why))
            return false;
    }
    return true;
}

} // namespace tw
