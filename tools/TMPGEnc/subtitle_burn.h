// Burning a project's subtitles into the frames it serves: the units its Unit lines name (see
// common/d2v.h) are read from its VOB files, decoded, coloured with the chain's palette and
// contrast, and blended into each source frame whose time lies in a unit's display interval,
// before the frame is scaled; so letterboxing, aspect choices and film serving treat subtitle and
// picture alike, and every pass and every part of a film sees the same frames.
#pragma once
#include "common/d2v.h"
#include "common/subpicture.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace tmpgenc {

class SubtitleBurner {
public:
    // Reads every unit of the project's Unit lines from its VOB files. A unit that cannot be read
    // or decoded is passed over (said once on standard error); false with a message only when the
    // project names units but no palette.
    bool open(const tw::d2v::Project &project, std::string &error);

    bool active() const { return !units_.empty(); }

    // Blends the unit shown at served frame `served` into `frame` (planar 4:2:0), made writable
    // first when it shares its pictures. False with a message when it cannot be made writable.
    bool burn(AVFrame *frame, int64_t served, std::string &error) const;

    // The time at which served frame `served` starts, in half fields from the project's start.
    int64_t halfFieldOf(int64_t served) const;

    // The unit shown at half field `t`, or nullptr.
    struct Unit {
        int64_t start = 0, end = 0; // half fields, [start, end)
        std::vector<uint8_t> bytes;
        tw::spu::Control control;
    };
    const Unit *unitAt(int64_t t) const;

private:
    std::vector<Unit> units_; // by start
    std::vector<uint32_t> palette_;
    tw::d2v::Serve serve_ = tw::d2v::Serve::Coded;
    std::vector<int64_t> pictureFields_; // the first field of each picture (coded serving)
};

// Blends decoded subpicture pixels (`control`'s area, values 0..3) into a planar 4:2:0 8-bit
// picture of `width` x `height` with the 16-entry 0x00YYCrCb `palette`; chroma is weighted by
// the opacity of the pixels it covers, of the same field when `interlaced`.
void blendSubpicture(const tw::spu::Control &control, const std::vector<uint8_t> &pixels,
                     const std::vector<uint32_t> &palette, uint8_t *const planes[3], const int linesize[3], int width,
                     int height, bool interlaced);

} // namespace tmpgenc
