// SPDX-License-Identifier: GPL-3.0-or-later
// The 3:2 pulldown pass of our TMPGEnc: the field cycle and the bytes it changes in a coded
// picture's headers.
#include "TMPGEnc/pulldown.h"

#include <gtest/gtest.h>
#include <vector>

using tmpgenc::pulldownFieldsBefore;
using tmpgenc::setPulldownFlags;

TEST(Pulldown, FieldsFollowTheThreeTwoCycle)
{
    const int64_t expected[] = {-5, -2, 0, 3, 5, 8, 10, 13, 15, 18, 20};
    for (int n = -2; n <= 8; ++n)
        EXPECT_EQ(pulldownFieldsBefore(n), expected[n + 2]) << n;
    // 480 film pictures (20 s at 23.976) show 1200 fields: 20 s at 29.97
    EXPECT_EQ(pulldownFieldsBefore(480), 1200);
}

namespace {

// Sequence header (480x480, 23.976), sequence extension (progressive_sequence 1), GOP header,
// picture header, picture coding extension (frame picture, frame DCT, progressive frame), slice.
std::vector<uint8_t> picture(uint8_t codingFlags)
{
    return {0x00, 0x00, 0x01, 0xB3,        0x1E, 0x01, 0xE0, 0x21, 0x1E, 0x8C, 0xE0, 0x00, 0x00, 0x00,
            0x01, 0xB5, 0x14, 0x8A,        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB8, 0x00, 0x08,
            0x00, 0x40, 0x00, 0x00,        0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8, 0x00, 0x00, 0x01, 0xB5,
            0x8F, 0xFF, 0xF3, codingFlags, 0x80, 0x00, 0x00, 0x01, 0x01, 0x12, 0x34};
}

} // namespace

TEST(Pulldown, SetsRateCodeProgressiveSequenceAndFieldFlags)
{
    // display number -> byte 7 of the picture coding extension (0x41: frame DCT, 4:2:0 type)
    const uint8_t byte7[] = {0xC3, 0x41, 0x43, 0xC1, 0xC3};
    for (int n = 0; n < 5; ++n) {
        std::vector<uint8_t> p = picture(0x41);
        ASSERT_TRUE(setPulldownFlags(p.data(), p.size(), n));
        std::vector<uint8_t> want = picture(byte7[n]);
        want[7] = 0x24;  // frame_rate_code 4: 29.97
        want[17] = 0x82; // progressive_sequence 0
        EXPECT_EQ(p, want) << n;
    }
    // A picture coded with field DCT cannot carry repeat_first_field: refused.
    std::vector<uint8_t> interlaced = picture(0x01);
    EXPECT_FALSE(setPulldownFlags(interlaced.data(), interlaced.size(), 0));
}

TEST(Pulldown, ProgressiveFramesTakeTheSourcesFieldOrder)
{
    using tmpgenc::setProgressiveFrameFlags;
    for (const bool top : {true, false}) {
        std::vector<uint8_t> p = picture(0x41);
        ASSERT_TRUE(setProgressiveFrameFlags(p.data(), p.size(), top));
        std::vector<uint8_t> want = picture(top ? 0xC1 : 0x41); // top_field_first, never repeated
        want[17] = 0x82;                                        // progressive_sequence 0; the rate stays
        EXPECT_EQ(p, want) << top;
    }
    // A picture coded with field DCT is no progressive frame: refused.
    std::vector<uint8_t> interlaced = picture(0x01);
    EXPECT_FALSE(setProgressiveFrameFlags(interlaced.data(), interlaced.size(), true));
}
