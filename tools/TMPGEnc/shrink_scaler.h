// SPDX-License-Identifier: GPL-3.0-or-later
// Bicubic scaling of 8-bit 4:2:0 pictures (AV_PIX_FMT_YUV420P) to 1 to 2.5 times fewer columns
// and either exactly half their lines or all of them: a DVD picture (720x576 or 720x480) made a
// Video CD one (352x288 or 352x240) or a Super Video CD one (480x576 or 480x480), or one field of
// it. It gives swscale's SWS_BICUBIC pictures (B = 0, C = 0.6, the same sample positions and
// replicated borders, each plane scaled on its own) to within a level, for a fraction of the work.
// Each output line is first made a line of 16-bit samples (times 64): where the lines are halved,
// by a fixed 8-tap 2:1 vertical filter (swscale filters every source line horizontally before it
// halves the lines), where they are kept, from the one source line; then it is filtered
// horizontally. Where the lines are kept, the AVX2 code filters the 8-bit source line straight
// away, to the same output samples.
#pragma once

#include <cstdint>
#include <vector>

namespace tmpgenc {

class ShrinkScaler {
public:
    // Whether a luma plane of srcW x srcH scales to dstW x dstH here (its chroma planes too). This
    // is the one place that says which sizes the scaler takes.
    static bool fits(int srcW, int srcH, int dstW, int dstH);

    // The code that runs the filters: all give the same pictures, the portable one on any
    // machine, SSE2 on any x86-64, AVX2 where the processor has it.
    enum class Code { Portable, Sse2, Avx2 };
    static bool runs(Code code);
    static Code fastest();
    // Whether this machine's fastest code does it in less work than swscale: per 720x576 picture
    // made 352x288, SSE2 3.2 M instructions and AVX2 1.6 M against swscale's 6.0 M; made 480x576,
    // AVX2 1.3 M against 3.2 M but SSE2 4.3 M; the portable code (for other processors) is not
    // vectorised and takes several times swscale's.
    static bool quickerThanSwscale(int srcH, int dstH);

    // The filters for these sizes; they must fit.
    ShrinkScaler(int srcW, int srcH, int dstW, int dstH, Code code = fastest());

    int srcWidth() const { return planes_[0].srcW; }
    int srcHeight() const { return planes_[0].srcH; }

    // Scales the three planes of `src` into `dst`. Any number of threads may call it at once.
    void scale(const uint8_t *const src[3], const int srcStride[3], uint8_t *const dst[3],
               const int dstStride[3]) const;

private:
    // The horizontal filter of one plane: for each output sample the first of `taps` source
    // samples and their weights (in 1/16384, summing to 16384).
    struct Plane {
        int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        int taps = 8;
        std::vector<int32_t> pos;
        std::vector<int16_t> coef;
        // The same filter for the AVX2 code that reads 8-bit source lines (where the lines are kept
        // and 8 taps do): output samples in blocks of eight, two groups of four that each take
        // their taps from 16 source samples. For each block, where the two groups' samples start,
        // the byte shuffles that put each tap pair of each output sample in a 32-bit lane, and the
        // weights in the same order. The output samples after the blocks are done one by one.
        int blocks = 0;
        std::vector<int32_t> blockAt;
        std::vector<uint8_t> blockShuffle;
        std::vector<int16_t> blockCoef;
    };
    static Plane makePlane(int srcW, int srcH, int dstW, int dstH);
    static void makeBlocks(Plane &pl);
    void scalePlane(const Plane &pl, const uint8_t *src, int srcStride, uint8_t *dst, int dstStride,
                    int16_t *line) const;
    // Output line y of a plane as 16-bit samples times 64.
    void sourceLine(const Plane &pl, const uint8_t *src, int srcStride, int y, int16_t *line) const;

    Code code_;
    Plane planes_[2];   // luma, chroma
    bool halve_ = true; // the lines halved (else kept)
    int16_t vcoef_[4] = {};
    int hRound_ = 0; // added before the horizontal sums are shifted down
};

} // namespace tmpgenc
