// SPDX-License-Identifier: GPL-3.0-or-later
// Served frames of our TMPGEnc: a soft-telecined film served as it displays gets frames woven
// from two pictures' fields, as a player shows them.
#include "TMPGEnc/field_weave.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A 4x4 4:2:0 picture whose every sample holds `value`.
AVFrame *flat(int value)
{
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 4;
    f->height = 4;
    av_frame_get_buffer(f, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? 2 : 4); ++y)
            for (int x = 0; x < (p ? 2 : 4); ++x)
                f->data[p][y * f->linesize[p] + x] = uint8_t(value);
    return f;
}

// The first sample of each luma line.
std::vector<int> lumaLines(const AVFrame *f)
{
    std::vector<int> v;
    v.reserve(size_t(f->height));
    for (int y = 0; y < f->height; ++y)
        v.push_back(f->data[0][y * f->linesize[0]]);
    return v;
}

} // namespace

TEST(FieldWeave, ServedFramesWeaveTheFieldsOfTwoPictures)
{
    // 3:2 film, top field first: pictures 0..3 shown as frames 0, 0/1, 1/2, 2, 3
    tw::d2v::Project p;
    p.video.codedRateNum = 30000;
    p.video.codedRateDen = 1001;
    p.gops = {{0, 0, 0, 4, -1, true, "3012"}};
    tw::d2v::applyFieldOperation(p, 0);
    std::vector<AVFrame *> pictures;
    pictures.reserve(4);
    for (int i = 0; i < 4; ++i)
        pictures.push_back(flat(10 + 10 * i)); // picture i holds 10 (i + 1)
    std::vector<int64_t> asked;
    tmpgenc::ServedFrames served(p, [&](int64_t n, std::string &) -> const AVFrame * {
        asked.push_back(n);
        return pictures[size_t(n)];
    });
    ASSERT_EQ(served.count(), 5);
    const std::vector<std::vector<int>> expected = {
        {10, 10, 10, 10}, {10, 20, 10, 20}, {20, 30, 20, 30}, {30, 30, 30, 30}, {40, 40, 40, 40}};
    for (int n = 0; n < 5; ++n) {
        std::string error;
        const AVFrame *f = served.frame(n, error);
        ASSERT_NE(f, nullptr) << error;
        EXPECT_EQ(lumaLines(f), expected[size_t(n)]) << n;
        // chroma lines follow their field too
        EXPECT_EQ(f->data[1][f->linesize[1]], expected[size_t(n)][1]) << n;
    }
    // pictures are asked for in display order, never backwards
    for (size_t i = 1; i < asked.size(); ++i)
        EXPECT_GE(asked[i], asked[i - 1]);
    for (auto *f : pictures)
        av_frame_free(&f);
}
