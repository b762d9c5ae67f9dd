// SPDX-License-Identifier: GPL-3.0-or-later
// Burning a project's subtitles into the frames it serves: the units its Unit lines name (see
// common/d2v.h) are read from its VOB files, decoded, coloured with the chain's palette and
// contrast, and blended into each source frame whose time lies in a unit's display interval,
// before the frame is scaled; so letterboxing, aspect choices and film serving treat subtitle and
// picture alike, and every pass and every part of a film sees the same frames.
#pragma once
#include "common/d2v.h"
#include "common/subpicture.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace tmpgenc {

// One plane's part of a decoded unit, in picture coordinates: per sample its opacity (0 clear ..
// `full` opaque) and each channel's value times that opacity; blending passes over the clear
// samples and copies the opaque ones, found through the runs of each kind on each line.
struct OverlayPlane {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    int channels = 1, full = 15;
    std::vector<uint8_t> alpha;
    std::vector<uint16_t> weighted[2];
    std::vector<uint8_t> solid[2]; // each channel's value where the sample is opaque
    struct Run {
        int x, length;
        bool solid; // every sample opaque
    };
    std::vector<Run> runs;
    std::vector<uint32_t> rowRuns; // the runs of line r: [rowRuns[r], rowRuns[r + 1])

    void resize(int x, int y, int w, int h, int channelCount, int fullOpacity);
    void findRuns();
    // Blends into `channels` planes of planeWidth x planeHeight.
    void apply(uint8_t *const planes[2], const int linesize[2], int planeWidth, int planeHeight) const;
};

// A decoded unit ready to blend: its luma, and its chroma for a progressive picture and for an
// interlaced one (where a chroma line covers two lines of its own field), each chroma sample
// weighted by the opacity of the four pixels it covers.
class SubpictureOverlay {
public:
    // `pixels`: the area of `control`, values 0..3; `palette`: 16 entries 0x00YYCrCb.
    SubpictureOverlay(const tw::spu::Control &control, const std::vector<uint8_t> &pixels,
                      const std::vector<uint32_t> &palette);

    // Blends into a planar 4:2:0 8-bit picture of `width` x `height`.
    void apply(uint8_t *const planes[3], const int linesize[3], int width, int height, bool interlaced) const;

private:
    OverlayPlane luma_;
    OverlayPlane chroma_[2]; // progressive, interlaced
};

class SubtitleBurner {
public:
    SubtitleBurner() = default;
    ~SubtitleBurner();
    SubtitleBurner(const SubtitleBurner &) = delete;
    SubtitleBurner &operator=(const SubtitleBurner &) = delete;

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
    // The unit's overlay, made once for the frames that show it (the last few are kept).
    std::shared_ptr<const SubpictureOverlay> overlay(const Unit &u) const;

    std::vector<Unit> units_; // by start
    // `frame` made writable: copied into a buffer of pool_ when it shares its pictures.
    bool writable(AVFrame *frame) const;

    mutable std::mutex mutex_; // guards the cache and the pool
    mutable AVBufferPool *pool_ = nullptr;
    mutable int poolSize_ = 0;
    mutable std::deque<std::pair<const Unit *, std::shared_ptr<const SubpictureOverlay>>> cache_;
    std::vector<uint32_t> palette_;
    tw::d2v::Serve serve_ = tw::d2v::Serve::Coded;
    std::vector<int64_t> pictureFields_; // the first field of each picture (coded serving)
};

// Blends decoded subpicture pixels (`control`'s area, values 0..3) into a planar 4:2:0 8-bit
// picture of `width` x `height` with the 16-entry 0x00YYCrCb `palette` (a SubpictureOverlay
// made and applied once).
void blendSubpicture(const tw::spu::Control &control, const std::vector<uint8_t> &pixels,
                     const std::vector<uint32_t> &palette, uint8_t *const planes[3], const int linesize[3], int width,
                     int height, bool interlaced);

} // namespace tmpgenc
