// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the display units of subpicture streams while a project is indexed: their packets are
// put together into whole units, and each unit's display interval is placed on the project's
// field time line through the time stamps of the GOPs around it.
#pragma once
#include "common/d2v.h"
#include "common/ps_packs.h"
#include "common/subpicture.h"

#include <cstdint>
#include <vector>

namespace tw::d2v {

// Where a GOP's pictures sit in time: the time stamp of its first coded picture (-1 when it
// carries none) and that picture's temporal reference.
struct GopAnchor {
    int64_t pts = -1;
    int tref = 0;
};

class SubpictureScanner {
public:
    // A packet of private stream 1 (any substream; others than 0x20..0x3F are passed over) in
    // the pack at `packOffset` of file `file`, read while GOP `gop` (index into the project's
    // GOPs) was the latest to begin.
    void packet(const PesPacket &pes, int file, uint64_t packOffset, size_t gop);

    // The whole units found, in stream order, placed on the field time line of `p` (its GOPs and
    // video totals final; `anchors` one per GOP). A unit without a stop of display lasts until
    // the next unit of its stream, or to the end; a unit ends where the next of its stream starts.
    std::vector<SubtitleUnit> place(const Project &p, const std::vector<GopAnchor> &anchors) const;

private:
    struct Partial {
        bool active = false;
        int file = 0;
        uint64_t offset = 0;
        int64_t pts = 0;
        size_t gop = 0;
        std::vector<uint8_t> bytes;
    };
    struct Found {
        int id = 0x20;
        int file = 0;
        uint64_t offset = 0;
        int64_t pts = 0;
        size_t gop = 0;
        spu::Control control;
    };
    Partial partial_[32];
    std::vector<Found> found_;
};

// Counts the units of `units` into `streams` (a stream not listed there is added, with number
// -1 and language "--").
void countUnits(const std::vector<SubtitleUnit> &units, std::vector<SubpictureStream> &streams);

} // namespace tw::d2v
