// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/bitrate_labels.h"
#include "app/main_form.h"
#include "app/rules.h"
#include "base/numbers.h"
#include "encode/bitrates.h"
#include "support/fake_platform.h"

using namespace tw;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    struct {
        double in, out;
    } cases[] = {
        {2.5, 2},        {3.5, 4},       {0.5, 0},       {1.5, 2},    {964.82, 965}, {2033.95, 2034},
        {3794.09, 3794}, {6323.5, 6324}, {6322.5, 6322}, {2.4999, 2}, {2.5001, 3},   {0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(RoundHalfEven(605.125, 2), 605.12);
    EXPECT_DOUBLE_EQ(RoundHalfEven(605.135, 2), 605.14);
}

namespace {

struct Case {
    const char *cdType;
    double amount;
    const char *type;
    double seconds;
    long long audio, video;
};

} // namespace

TEST(ComputeBitrates, WorkedExamplesAndEdges)
{
    const Case cases[] = {
        // worked examples, chain of 6323.12 s
        {"74min 650MB CD-R", 1, "XVCD", 6323.12, 128, 837},
        {"80min 700MB CD-R", 2, "XVCD", 6323.12, 224, 1810},
        {"99min 870MB CD-R", 3, "XSVCD", 6323.12, 224, 2520},
        {"74min 650MB CD-R", 1, "DVD", 6323.12, 384, 5790},
        {"99min 870MB CD-R", 1, "DVD", 6323.12, 384, 5790}, // DVD ignores the CD type
        {"74min 650MB CD-R", 1, "VCD", 6323.12, 224, 1150},
        {"99min 870MB CD-R", 5, "SVCD", 6323.12, 224, 2520},
        // XVCD steps: 762570*8/s; s = 4657 gives 1309.97 -> 1310; s = 4661 gives 1308.85 -> 1309
        {"74min 650MB CD-R", 1, "XVCD", 4657, 160, 1150},
        {"74min 650MB CD-R", 1, "XVCD", 4661, 128, 1181},
        // chain rounding to 0 s counts as 1 s: total 8 * capacity, ceiling applies
        {"74min 650MB CD-R", 1, "XVCD", 0.4, 224, 2500},
        {"74min 650MB CD-R", 1, "XSVCD", 0, 224, 2520},
        {"74min 650MB CD-R", 2, "DVD", 0, 384, 8000},
        // DVD: the CD amount still multiplies the capacity (2 * 4576500 * 8 / 20000 = 3661.2)
        {"74min 650MB CD-R", 2, "DVD", 20000, 384, 3661},
        // another CD type letter: capacity 0
        {"65min CD-R", 1, "XVCD", 6323.12, 128, -128},
        // any other text: 224 off, no ceiling
        {"74min 650MB CD-R", 1, "xvcd", 10, 224, 609832},
        // the amount is rounded half to even: 2.5 discs -> 2
        {"80min 700MB CD-R", 2.5, "XVCD", 6323.12, 224, 1810},
        // half second ties: 6323.5 -> 6324 and 6322.5 -> 6322
        {"74min 650MB CD-R", 10, "XVCD", 6322.5, 224, 2500},
    };
    for (const auto &c : cases) {
        const Bitrates b = ComputeBitrates(c.cdType, c.amount, ParseEncoderType(c.type), c.seconds);
        EXPECT_EQ(b.audio, c.audio) << c.type << " " << c.cdType << " x" << c.amount << " " << c.seconds;
        EXPECT_EQ(b.video, c.video) << c.type << " " << c.cdType << " x" << c.amount << " " << c.seconds;
    }
}

TEST(ComputeBitrates, SecondsAreRoundedHalfToEven)
{
    // 100 discs of 762570 KB = 610056000 kbit: at 4000 s 152514, at 4001 s 152476, at 4002 s 152438
    EXPECT_EQ(ComputeBitrates("7", 100, ParseEncoderType("other"), 4000.5).video, 152514 - 224);
    EXPECT_EQ(ComputeBitrates("7", 100, ParseEncoderType("other"), 4001.5).video, 152438 - 224);
    EXPECT_EQ(ComputeBitrates("7", 100, ParseEncoderType("other"), 4001.49).video, 152476 - 224);
}

TEST(UpdateBitrates, SetsBothLabelsFromTheWindow)
{
    FakePlatform p;
    MainForm f(p);
    f.Chain.text = "VTS(01) PRG(1) 01:45:23.12 {6323.12}";
    // Two 80 min CDs for this film give XVCD 2034 in all, 224 of it audio. One 74 min CD gives
    // 965 in all: XVCD takes the audio step (128) and VCD its fixed rates, while a blank around
    // the type makes it "any other text", 965 - 224 without a ceiling.
    const struct {
        const char *cdType, *amount, *type, *video, *audio;
    } cases[] = {
        {"80min 700MB CD-R", "2", "XVCD", "1810", "224"}, {"74min 650MB CD-R", "1", "XVCD", "837", "128"},
        {"74min 650MB CD-R", "1", " XVCD", "741", "224"}, {"74min 650MB CD-R", "1", "XVCD ", "741", "224"},
        {"74min 650MB CD-R", "1", "VCD", "1150", "224"},  {"74min 650MB CD-R", "1", " VCD", "741", "224"},
        {"74min 650MB CD-R", "1", "DVD ", "741", "224"},
    };
    for (const auto &c : cases) {
        f.xvcd_cd_type.text = c.cdType;
        f.xvcd_cd_ammount.text = c.amount;
        f.encodeing_type.text = c.type;
        UpdateBitrates(f);
        EXPECT_EQ(f.xvcd_video_bitrate.text, c.video) << "'" << c.type << "' " << c.cdType << " x" << c.amount;
        EXPECT_EQ(f.xvcd_audio_bitrate.text, c.audio) << "'" << c.type << "' " << c.cdType << " x" << c.amount;
    }
}

TEST(UpdateBitrates, NoChainLeavesTheLabels)
{
    for (const char *chain : {"No DVD/VOB", "", "Nothing"}) {
        for (const char *type : {"VCD", "SVCD", "XVCD", "DVD"}) {
            FakePlatform p;
            MainForm f(p);
            f.Chain.text = chain;
            f.encodeing_type.text = type;
            UpdateBitrates(f);
            EXPECT_EQ(f.xvcd_video_bitrate.text, "") << chain << type;
            EXPECT_EQ(f.xvcd_audio_bitrate.text, "") << chain << type;
            f.xvcd_video_bitrate.text = "999";
            f.xvcd_audio_bitrate.text = "111";
            UpdateBitrates(f);
            EXPECT_EQ(f.xvcd_video_bitrate.text, "999");
            EXPECT_EQ(f.xvcd_audio_bitrate.text, "111");
        }
    }
}

TEST(UpdateBitrates, ZeroLengthChainCountsAsOneSecond)
{
    FakePlatform p;
    MainForm f(p);
    f.Chain.text = "VTS(01) PRG(3) 00:00:00.00 {0}";
    f.encodeing_type.text = "XVCD";
    UpdateBitrates(f);
    EXPECT_EQ(f.xvcd_video_bitrate.text, "2500");
    EXPECT_EQ(f.xvcd_audio_bitrate.text, "224");
}

TEST(UpdateBitrates, MalformedAmountLeavesTheLabels)
{
    FakePlatform p;
    MainForm f(p);
    f.Chain.text = "VTS(01) PRG(1) 01:45:23.12 {6323.12}";
    f.encodeing_type.text = "XVCD";
    f.xvcd_cd_ammount.text = "two";
    UpdateBitrates(f);
    EXPECT_EQ(f.xvcd_video_bitrate.text, "");
}
