// SPDX-License-Identifier: GPL-3.0-or-later
// Our TMPGEnc's scaler for pictures that keep half their lines or all of them and lose columns (a
// DVD picture made a Video CD or a Super Video CD one): it must give swscale's SWS_BICUBIC pictures
// to within rounding, for whole pictures and for the fields of interlaced ones, and take only the
// sizes it can scale.
#include "TMPGEnc/shrink_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using tmpgenc::ShrinkScaler;

AVFrame *picture(int w, int h)
{
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    return f;
}

// A picture with what natural ones have: smooth shading, hard edges (a bright box, a dark disc,
// thin diagonal lines), fine texture and grain, each plane different.
AVFrame *naturalPicture(int w, int h)
{
    AVFrame *f = picture(w, h);
    uint32_t seed = 12345;
    auto grain = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24) % 17 - 8;
    };
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                const double u = double(x) / pw, v = double(y) / ph;
                double s = 60 + 120 * u * (1 - v) + 30 * std::sin(40 * u + 7 * p) * std::cos(25 * v);
                if (u > 0.55 && u < 0.8 && v > 0.1 && v < 0.45)
                    s = 235 - 20 * p;
                if ((u - 0.3) * (u - 0.3) + (v - 0.65) * (v - 0.65) < 0.04)
                    s = 16 + 10 * p;
                if ((x + 2 * y) % 37 < 2)
                    s = 250;
                s += ((x / 3 + y / 2) % 2 ? 12 : -12) * (u < 0.25 && v < 0.3 ? 1 : 0);
                s += grain();
                f->data[p][y * f->linesize[p] + x] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, s))));
            }
        }
    }
    return f;
}

struct Plan {
    const char *name;
    int srcW, srcH, dstW, dstH;
    bool fields; // each field of the source scaled into the same field of the output
};

void PrintTo(const Plan &plan, std::ostream *os)
{
    *os << plan.name;
}

// The planes of `src` (or of its field `field` of two) and of `dst` as the scalers take them.
struct Planes {
    const uint8_t *sp[4] = {};
    int ss[4] = {};
    uint8_t *dp[4] = {};
    int ds[4] = {};
};

Planes planesOf(const AVFrame *src, AVFrame *dst, int field, int fields)
{
    Planes pl;
    for (int p = 0; p < 3; ++p) {
        pl.sp[p] = src->data[p] + field * src->linesize[p];
        pl.ss[p] = src->linesize[p] * fields;
        pl.dp[p] = dst->data[p] + field * dst->linesize[p];
        pl.ds[p] = dst->linesize[p] * fields;
    }
    return pl;
}

struct Difference {
    int maxAbs = 0;
    double psnr = 0;
    double mean = 0; // of a - b
};

Difference compare(const AVFrame *a, const AVFrame *b, int p)
{
    const int w = p ? (a->width + 1) / 2 : a->width, h = p ? (a->height + 1) / 2 : a->height;
    Difference d;
    double sq = 0, sum = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int e = a->data[p][y * a->linesize[p] + x] - b->data[p][y * b->linesize[p] + x];
            d.maxAbs = std::max(d.maxAbs, std::abs(e));
            sq += double(e) * e;
            sum += e;
        }
    }
    d.mean = sum / (double(w) * h);
    const double mse = sq / (double(w) * h);
    d.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
    return d;
}

class ShrinkScalerMatchesSwscale : public testing::TestWithParam<Plan> {};

TEST_P(ShrinkScalerMatchesSwscale, ToWithinRounding)
{
    const Plan &plan = GetParam();
    const int fields = plan.fields ? 2 : 1;
    const int fieldSrcH = plan.srcH / fields, fieldDstH = plan.dstH / fields;
    ASSERT_TRUE(ShrinkScaler::fits(plan.srcW, fieldSrcH, plan.dstW, fieldDstH));
    AVFrame *src = naturalPicture(plan.srcW, plan.srcH);
    AVFrame *ours = picture(plan.dstW, plan.dstH);
    AVFrame *theirs = picture(plan.dstW, plan.dstH);
    const ShrinkScaler shrink(plan.srcW, fieldSrcH, plan.dstW, fieldDstH);
    SwsContext *sws = sws_getContext(plan.srcW, fieldSrcH, AV_PIX_FMT_YUV420P, plan.dstW, fieldDstH, AV_PIX_FMT_YUV420P,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    for (int field = 0; field < fields; ++field) {
        Planes a = planesOf(src, ours, field, fields);
        shrink.scale(a.sp, a.ss, a.dp, a.ds);
        Planes b = planesOf(src, theirs, field, fields);
        sws_scale(sws, b.sp, b.ss, 0, fieldSrcH, b.dp, b.ds);
    }
    for (int p = 0; p < 3; ++p) {
        const Difference d = compare(ours, theirs, p);
        RecordProperty(std::string("plane") + char('0' + p) + "_maxabs", d.maxAbs);
        RecordProperty(std::string("plane") + char('0' + p) + "_psnr_centidb", int(d.psnr * 100));
        std::printf("%s plane %d: max abs difference %d, PSNR %.2f dB, mean difference %.4f\n", plan.name, p, d.maxAbs,
                    d.psnr, d.mean);
        EXPECT_LE(d.maxAbs, 2) << "plane " << p;
        EXPECT_GT(d.psnr, 50.0) << "plane " << p;
        // Neither lighter nor darker on the whole (a difference in level survives encoding).
        EXPECT_LT(std::fabs(d.mean), 0.02) << "plane " << p;
    }
    // Every code this machine runs (the portable one, SSE2, AVX2) gives the same bytes.
    for (ShrinkScaler::Code code : {ShrinkScaler::Code::Portable, ShrinkScaler::Code::Sse2, ShrinkScaler::Code::Avx2}) {
        if (!ShrinkScaler::runs(code))
            continue;
        const ShrinkScaler other(plan.srcW, fieldSrcH, plan.dstW, fieldDstH, code);
        AVFrame *again = picture(plan.dstW, plan.dstH);
        for (int field = 0; field < fields; ++field) {
            Planes a = planesOf(src, again, field, fields);
            other.scale(a.sp, a.ss, a.dp, a.ds);
        }
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(compare(again, ours, p).maxAbs, 0) << "code " << int(code) << ", plane " << p;
        av_frame_free(&again);
    }
    sws_freeContext(sws);
    av_frame_free(&src);
    av_frame_free(&ours);
    av_frame_free(&theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkScalerMatchesSwscale,
    testing::Values(Plan{"PalDvdToVcd", 720, 576, 352, 288, false}, Plan{"NtscDvdToVcd", 720, 480, 352, 240, false},
                    Plan{"Pal704ToVcd", 704, 576, 352, 288, false}, Plan{"PalFieldsToVcd", 720, 576, 352, 288, true},
                    Plan{"HalfLinesOnly", 352, 576, 352, 288, false}, Plan{"WidestShrink", 720, 576, 288, 288, false},
                    Plan{"PalDvdToSvcd", 720, 576, 480, 576, false}, Plan{"NtscDvdToSvcd", 720, 480, 480, 480, false},
                    Plan{"Pal704ToSvcd", 704, 576, 480, 576, false}, Plan{"Ntsc704ToSvcd", 704, 480, 480, 480, false},
                    Plan{"PalFieldsToSvcd", 720, 576, 480, 576, true},
                    Plan{"WidestShrinkAllLines", 720, 576, 288, 576, false},
                    Plan{"UnevenWidthAllLines", 720, 576, 500, 576, false}),
    [](const testing::TestParamInfo<Plan> &info) { return std::string(info.param.name); });

TEST(ShrinkScaler, TakesOnlyHalvedOrKeptLinesAndModestShrinks)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
        bool fits;
    };
    const Case cases[] = {
        {720, 576, 352, 288, true},  {720, 480, 352, 240, true},  {720, 288, 352, 144, true},
        {720, 576, 480, 288, true},  {720, 576, 720, 288, true},  {720, 576, 352, 576, true},
        {720, 576, 352, 290, false}, {720, 576, 352, 287, false}, {720, 574, 352, 287, false},
        {720, 576, 704, 576, true},  {352, 576, 704, 288, false}, {1920, 1080, 352, 540, false},
        {720, 576, 280, 288, false}, {720, 576, 352, 216, false}, {0, 0, 0, 0, false},
        {720, 576, 480, 576, true},  {720, 480, 480, 480, true},  {704, 576, 480, 576, true},
        {720, 288, 480, 288, true},  {720, 576, 720, 576, false}, {352, 576, 704, 576, false},
        {720, 576, 280, 576, false}, {720, 576, 480, 574, false}, {720, 576, 480, 578, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShrinkScaler::fits(c.srcW, c.srcH, c.dstW, c.dstH), c.fits)
            << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH;
}

} // namespace
