// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ps_packs.h"

namespace tw {

static int64_t readTimestamp(const uint8_t *p)
{
    // Reads a 33-bit, 90 kHz value from five bytes with their marker bits removed. For example,
    // bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) | (int64_t(p[3]) << 7) |
           (int64_t(p[4]) >> 1);
}

size_t privateSubHeaderSize(uint8_t sub)
{
    // For example, 0x83 & 0xF8 is 0x80, so 4 is returned; any id that is not matched gets just the
    // id byte.
    if ((sub & 0xF8) == 0x80 || (sub & 0xF8) == 0x88)
        return 4; // AC3, DTS
    if ((sub & 0xF8) == 0xA0)
        return 7; // LPCM
    return 1;
}

static size_t packHeaderSize(const uint8_t *p, size_t size)
{
    if (size < 14 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
        return 0;
    if ((p[4] & 0xC0) == 0x40) // MPEG-2
        return 14 + (p[13] & 0x07);
    if ((p[4] & 0xF0) == 0x20) // MPEG-1
        return 12;
    return 0;
}

int64_t packScr(const uint8_t *p, size_t size)
{
    if (!packHeaderSize(p, size))
        return -1;
    if ((p[4] & 0xC0) == 0x40) {
        // Gathers the 33-bit SCR base from bytes 4 to 8 and skips its marker bits; the 9-bit
        // extension is not included, so the unit stays 90 kHz.
        return (int64_t(p[4] & 0x38) << 27) | (int64_t(p[4] & 0x03) << 28) | (int64_t(p[5]) << 20) |
               (int64_t(p[6] & 0xF8) << 12) | (int64_t(p[6] & 0x03) << 13) | (int64_t(p[7]) << 5) |
               (int64_t(p[8]) >> 3);
    }
    // The MPEG-1 SCR uses the same five-byte layout as a PTS.
    return readTimestamp(p + 4);
}

bool forEachPesPacket(const uint8_t *pack, size_t size, const std::function<void(const PesPacket &)> &each)
{
    size_t pos = packHeaderSize(pack, size);
    if (!pos)
        return false;
    const bool mpeg2 = (pack[4] & 0xC0) == 0x40;
    while (pos + 6 <= size) {
        const uint8_t *p = pack + pos;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1)
            break;
        const uint8_t id = p[3];
        if (id == 0xB9)
            break; // program end
        // The 16-bit length counts the bytes after the 6-byte prefix.
        size_t len = (size_t(p[4]) << 8) | p[5];
        size_t total = 6 + len;
        if (pos + total > size)
            total = size - pos; // truncated: hand over what is there
        // Only stream ids from 0xBC upward, other than the system header, are handed to `each`.
        if (id == 0xBB || id < 0xBC) {
            pos += total;
            continue;
        } // system header, others
        PesPacket pes;
        pes.streamId = id;
        pes.packet = p;
        pes.packetSize = total;
        size_t hdr = 6;
        if (id == 0xBE || id == 0xBF) { // padding, private 2: no PES header
            hdr = 6;
        } else if (mpeg2 && total >= 9) {
            const uint8_t flags = p[7];
            // The header-data-length byte extends the fixed 9 bytes; PTS and DTS sit at its start,
            // at offsets 9 and 14.
            hdr = 9 + p[8];
            if ((flags & 0x80) && total >= 14) {
                pes.hasPts = true;
                pes.pts = readTimestamp(p + 9);
            }
            if ((flags & 0x40) && total >= 19) {
                pes.hasDts = true;
                pes.dts = readTimestamp(p + 14);
            }
        } else if (!mpeg2) {
            size_t q = 6;
            // MPEG-1 headers can begin with 0xFF stuffing, then an optional 2-byte buffer field,
            // then a PTS, a PTS and DTS, or a single marker byte.
            while (q < total && p[q] == 0xFF)
                ++q;
            if (q < total && (p[q] & 0xC0) == 0x40)
                q += 2;
            if (q < total && (p[q] & 0xF0) == 0x20) {
                pes.hasPts = true;
                pes.pts = readTimestamp(p + q);
                q += 5;
            } else if (q < total && (p[q] & 0xF0) == 0x30) {
                pes.hasPts = pes.hasDts = true;
                pes.pts = readTimestamp(p + q);
                pes.dts = readTimestamp(p + q + 5);
                q += 10;
            } else
                ++q;
            hdr = q;
        }
        // The clamp keeps payloadSize from wrapping below zero when a truncated packet claims a
        // longer header.
        if (hdr > total)
            hdr = total;
        pes.payload = p + hdr;
        pes.payloadSize = total - hdr;
        if (id == 0xBD && pes.payloadSize > 0)
            pes.substreamId = pes.payload[0];
        // Without a DTS, the decode time equals the presentation time, so callers can always read
        // dts when hasPts is set.
        if (!pes.hasDts && pes.hasPts)
            pes.dts = pes.pts;
        each(pes);
        pos += total;
    }
    return true;
}

bool isPackHeader(const uint8_t *p, size_t size)
{
    if (size < 14 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
        return false;
    if ((p[4] & 0xC4) == 0x44) // MPEG-2
        return (p[6] & 0x04) && (p[8] & 0x04) && (p[9] & 0x01) && (p[12] & 0x03) == 0x03;
    if ((p[4] & 0xF1) == 0x21) // MPEG-1
        return (p[6] & 0x01) && (p[8] & 0x01) && (p[9] & 0x80) && (p[11] & 0x01);
    return false;
}

bool isNavPack(const uint8_t *pack, size_t size)
{
    size_t pos = packHeaderSize(pack, size);
    // A navigation pack is recognised by a system header directly after the pack header.
    return pos && pos + 4 <= size && pack[pos] == 0 && pack[pos + 1] == 0 && pack[pos + 2] == 1 &&
           pack[pos + 3] == 0xBB;
}

} // namespace tw
