// SPDX-License-Identifier: GPL-3.0-or-later
// The still's segment item: its coded pictures in an MPEG program stream of 2324-byte packs (the
// user data of a CD sector of mode 2 form 2), as vcdxbuild takes a segment item:
//   - the first pack holds the system header alone (and padding);
//   - each picture follows in packs of its own, in one PES stream whose id tells the player what
//     it is: 0xE1 a still of normal resolution (and every still of a Super Video CD), 0xE2 a still
//     of high resolution on a Video CD;
//   - MPEG-1 packs for a Video CD, MPEG-2 packs for a Super Video CD.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace menustill {

constexpr size_t kSectorBytes = 2324;
constexpr uint8_t kNormalStillId = 0xE1;
constexpr uint8_t kHighStillId = 0xE2;

struct StillStream {
    uint8_t streamId = kNormalStillId;
    int bufferKb = 46;         // the decoder's buffer for the stream, in 1024 bytes
    std::vector<uint8_t> data; // the coded picture, sequence end code included
};

// The segment's bytes: a whole number of packs.
std::vector<uint8_t> stillSegment(const std::vector<StillStream> &streams, bool mpeg2);

} // namespace menustill
