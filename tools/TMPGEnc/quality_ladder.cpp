// SPDX-License-Identifier: GPL-3.0-or-later
// The ladders. Decoding and scaling the DVD's pictures are most of the work whatever the name, so
// the steps are the few choices that move the cost at all: how exactly the DVD is decoded, no
// motion search (every vector zero: a tenth less work at Super Video CD size, 4.5 dB worse; at
// Video CD size it saves nothing), a search within +-4 pixels instead of +-16 (2 % less work at
// Super Video CD size, 0.14 dB), SATD comparisons for the half pixels or for the whole search,
// grain thinning, and trellis quantisation (0.15 dB at Video CD size; with the non-linear
// quantiser scale of one-pass MPEG-2 it codes worse, not better). A search over the whole picture
// rather than +-16 pixels finds false matches in film grain and is no better in one pass; in one
// pass bicubic scaling, where our own scaler (ShrinkScaler) does it, costs less than swscale's
// area averaging.
#include "quality_ladder.h"

#include <iterator>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tmpgenc {

namespace {

struct Rung {
    Speed name;
    Effort effort;
};

constexpr int kNear = 4;  // a search within +-4 pixels
constexpr int kWhole = 0; // a search over the whole picture

// At half size (Video CD) the four lower names cannot differ by much: on 30 s of natural film
// they lie within 0.1 dB (44.39 to 44.48 dB) and within a sixth of the work (1.24 to 1.48 G
// instructions for 100 pictures), as the help page says. Trellis alone (Slow) is the step that
// shows, +0.14 dB over Normal for 10 % more work; with SATD half pixels on top it gained only
// 0.04 dB more for another 8 %, so those stay with the SATD search in HighCQ.
constexpr Rung kHalfSize[] = {
    {Speed::Fast, {.decode = Decode::Shortcuts}},
    {Speed::MotionEstimate, {.decode = Decode::XvidTransform}},
    {Speed::FastWide, {}},
    {Speed::Normal, {.compare = Compare::SatdHalfPixels}},
    {Speed::Slow, {.trellis = true}},
    {Speed::HighCQ, {.compare = Compare::SatdSearch, .trellis = true}},
};

// Film grain survives scaling that keeps more than half the lines, and thinning it in the
// transform domain leaves more of the rate for the picture (+0.04 dB at Super Video CD size, for
// 5 % more work: only the slowest name); at half height the scaler has averaged it away and the
// same thinning takes picture detail (-0.3 dB at Video CD size).
constexpr Rung kFullSize[] = {
    {Speed::Fast, {.search = false, .decode = Decode::Shortcuts}},
    {Speed::MotionEstimate, {.range = kNear, .decode = Decode::Shortcuts}},
    {Speed::FastWide, {.decode = Decode::Shortcuts}},
    {Speed::Normal, {.decode = Decode::XvidTransform}},
    {Speed::Slow, {.compare = Compare::SatdHalfPixels}},
    {Speed::HighCQ, {.compare = Compare::SatdHalfPixels, .grain = 50}},
};

// Two passes aim at a size: the grain filter, which adapts to what it has seen (differently in
// each pass), would make the second pass spend its bits by statistics of another picture; so no
// name thins grain here. At DVD size nothing is scaled, so the scaler does not matter. Measured
// on 60 s of the 16:9 film at 3.2 Mbit/s (two thirds of its size; bench/dvd_bench.sh), both passes
// as they were: trellis with SATD half pixels 46.72 dB, 0.9892 SSIM for 2.9 times ffmpeg's
// two-pass CPU time (44 % of it trellis); without B pictures and with the measuring first pass,
// SATD half pixels on Xvid's transform (Normal) 46.65 dB, 0.9906 SSIM for 1.07 times ffmpeg's
// time (ffmpeg: 46.08 dB, 0.9886). A search over the whole picture costs no more than +-16 pixels
// here and finds no more.
constexpr Rung kTwoPass[] = {
    {Speed::Fast, {.decode = Decode::Shortcuts}},
    {Speed::MotionEstimate, {.decode = Decode::XvidTransform}},
    {Speed::FastWide, {}},
    {Speed::Normal, {.compare = Compare::SatdHalfPixels, .decode = Decode::XvidTransform}},
    {Speed::Slow, {.range = kWhole, .compare = Compare::SatdHalfPixels, .trellis = true}},
    {Speed::HighCQ, {.range = kWhole, .compare = Compare::RdHalfPixels, .trellis = true}},
};

// Every ladder has one row per name, in the order of Speed.
template <size_t N> constexpr bool inOrder(const Rung (&rows)[N])
{
    if (N != size_t(Speed::HighCQ) + 1)
        return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].name != Speed(i))
            return false;
    return true;
}
static_assert(inOrder(kHalfSize) && inOrder(kFullSize) && inOrder(kTwoPass));

} // namespace

Ladder ladderFor(bool twoPass, int outputHeight, int sourceHeight)
{
    if (twoPass)
        return Ladder::TwoPass;
    return outputHeight * 2 <= sourceHeight ? Ladder::HalfSize : Ladder::FullSize;
}

Effort effortFor(Speed name, Ladder ladder)
{
    const auto row = size_t(name);
    switch (ladder) {
    case Ladder::HalfSize:
        return kHalfSize[row].effort;
    case Ladder::FullSize:
        return kFullSize[row].effort;
    case Ladder::TwoPass:
        break;
    }
    return kTwoPass[row].effort;
}

// FFmpeg's predictive search (EPZS) wherever there is a search. (Its motion pre-pass and
// previous-picture predictors read vectors across slice borders while the other slice thread
// writes them: the stream would depend on timing, so neither is used.)
void applyEffort(AVDictionary **opts, const Effort &e)
{
    auto set = [&](const char *k, const char *v) { av_dict_set(opts, k, v, 0); };
    set("motion_est", e.search ? "epzs" : "zero");
    if (e.range > 0)
        set("me_range", std::to_string(e.range).c_str());
    if (e.trellis)
        set("trellis", "1");
    if (e.compare != Compare::Sad)
        set("subcmp", e.compare == Compare::RdHalfPixels ? "rd" : "satd");
    if (e.compare == Compare::SatdSearch || e.compare == Compare::RdHalfPixels)
        set("cmp", "satd");
    if (e.grain > 0)
        set("noise_reduction", std::to_string(e.grain).c_str());
}

Effort firstPassEffort()
{
    return {.decode = Decode::XvidTransform};
}

int swscaleFlags(Scaler s)
{
    return s == Scaler::Area ? SWS_AREA : SWS_BICUBIC;
}

} // namespace tmpgenc
