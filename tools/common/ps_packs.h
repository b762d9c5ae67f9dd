// SPDX-License-Identifier: GPL-3.0-or-later
// Reading MPEG program-stream packs as DVD-Video stores them (2048-byte packs).
// A pack holds a pack header, optionally a system header, and PES packets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tw {

constexpr size_t kPackSize = 2048;

struct PesPacket {
    uint8_t streamId = 0;    // 0xE0 video, 0xC0.. MPEG audio, 0xBD private 1, 0xBF private 2, ...
    uint8_t substreamId = 0; // first payload byte of private stream 1 (0x80 AC3, 0x88 DTS, 0xA0 LPCM,
                             // 0x20 subpicture); 0 for other streams
    bool hasPts = false;
    bool hasDts = false;
    int64_t pts = 0; // 90 kHz
    int64_t dts = 0;
    const uint8_t *packet = nullptr; // the whole PES packet, start code included
    size_t packetSize = 0;
    const uint8_t *payload = nullptr; // after the PES header; for private stream 1 this still
    size_t payloadSize = 0;           // begins with the substream id and its sub-header
};

// Offset of the media payload inside a private-stream-1 payload: the substream id plus its
// sub-header (AC3/DTS 4 bytes, LPCM 7 bytes, subpicture 1 byte).
size_t privateSubHeaderSize(uint8_t substreamId);

// Calls `each` for every PES packet of the pack at `pack` (at most `size` bytes, normally 2048).
// Returns false when the bytes do not start with a pack header.
bool forEachPesPacket(const uint8_t *pack, size_t size, const std::function<void(const PesPacket &)> &each);

// True when the bytes begin with a whole, well-formed pack header (start code, marker bits):
// what every 2048-byte sector of a VOB file begins with. Bytes that have slipped off the pack
// boundaries, or a sector that could not be read, fail it.
bool isPackHeader(const uint8_t *p, size_t size);

// True for a navigation pack (system header followed by private stream 2 packets).
bool isNavPack(const uint8_t *pack, size_t size);

// System clock reference of the pack header in 90 kHz units, or -1.
int64_t packScr(const uint8_t *pack, size_t size);

} // namespace tw
