// SPDX-License-Identifier: GPL-3.0-or-later
// The rates of a disc with a menu: titles that fit the CD get the X types' rates that fill it (or
// VCD's and SVCD's fixed ones); titles that do not are refused with the number of CDs they need.
#include <gtest/gtest.h>

#include "encode/menu_disc_bitrates.h"

using namespace tw;

namespace {

struct Case {
    const char *type;
    const char *cdType;
    std::vector<double> seconds;
    bool fits;
    long long video, audio;
    int discs;
};

} // namespace

TEST(FitMenuDisc, RatesAndRefusals)
{
    // 74 min: 762570 KB less 300 sectors of 2.324 KB for the disc and 225 for each title's track.
    const Case cases[] = {
        // three 22-minute episodes: 760304.1 KB over 3960 s gives 1535 kbit/s
        {"XVCD", "74min 650MB CD-R", {1320, 1320, 1320}, true, 1311, 224, 1},
        {"VCD", "74min 650MB CD-R", {1320, 1320, 1320}, true, 1150, 224, 1},
        // three of 25 minutes: 1351 kbit/s is less than VCD's 1374 (two take 516296 KB, three too
        // much); XVCD takes it with audio 192, as the step rule gives for 1351
        {"VCD", "74min 650MB CD-R", {1500, 1500, 1500}, false, 0, 0, 2},
        {"XVCD", "74min 650MB CD-R", {1500, 1500, 1500}, true, 1159, 192, 1},
        // SVCD's fixed 2744 kbit/s: two episodes need 453283 KB each
        {"SVCD", "74min 650MB CD-R", {1320, 1320}, false, 0, 0, 2},
        // XSVCD on 80 min: 2430 kbit/s, audio 128 (2430 - 160 < 2520), video 2302
        {"XSVCD", "80min 700MB CD-R", {1320, 1320}, true, 2302, 128, 1},
        // short titles: the X types' ceilings
        {"XVCD", "99min 870MB CD-R", {600, 600, 600}, true, 2500, 224, 1},
        {"XSVCD", "99min 870MB CD-R", {600, 600, 600}, true, 2520, 224, 1},
        // nine half-hours: 373 kbit/s leaves 245 for XVCD's video, below 500; at 628 kbit/s five
        // titles fill a CD
        {"XVCD", "74min 650MB CD-R", {1800, 1800, 1800, 1800, 1800, 1800, 1800, 1800, 1800}, false, 0, 0, 2},
        // the seconds of all titles together, rounded up: 40.8 s counts as 41
        {"XVCD", "74min 650MB CD-R", {20.4, 8.3, 12.1}, true, 2500, 224, 1},
        // one title that no CD of the size holds at the lowest rates
        {"XVCD", "74min 650MB CD-R", {13000}, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const MenuDiscRates r = FitMenuDisc(c.seconds, c.cdType, ParseEncoderType(c.type));
        const std::string what = std::string(c.type) + " " + c.cdType + " x" + std::to_string(c.seconds.size());
        EXPECT_EQ(r.fits, c.fits) << what;
        EXPECT_EQ(r.rates.video, c.video) << what;
        EXPECT_EQ(r.rates.audio, c.audio) << what;
        EXPECT_EQ(r.discsNeeded, c.discs) << what;
        EXPECT_EQ(r.error.empty(), c.fits) << what;
    }
}

TEST(FitMenuDisc, TheRefusalSaysHowManyCds)
{
    EXPECT_EQ(FitMenuDisc({1500, 1500, 1500}, "74min 650MB CD-R", EncoderType::VCD).error,
              "The 3 titles do not fit on one CD of \"74min 650MB CD-R\" even at the fixed rates of VCD "
              "(1150 kbit/s video, 224 kbit/s audio): they need 2 CDs.");
    EXPECT_EQ(FitMenuDisc({600, 13000}, "80min 700MB CD-R", EncoderType::XSVCD).error,
              "Title 2 does not fit on a CD of \"80min 700MB CD-R\" even at the lowest rates of XSVCD "
              "(1400 kbit/s video, 128 kbit/s audio); a disc with a menu keeps every title whole.");
}

TEST(FitMenuDisc, OnlyVideoCdTypesAndKnownCds)
{
    EXPECT_FALSE(FitMenuDisc({600}, "74min 650MB CD-R", EncoderType::DVD).fits);
    EXPECT_FALSE(FitMenuDisc({600}, "74min 650MB CD-R", std::nullopt).fits);
    EXPECT_EQ(FitMenuDisc({600}, "65min CD-R", EncoderType::XVCD).error,
              "The CD type \"65min CD-R\" has no known capacity.");
    EXPECT_FALSE(FitMenuDisc({}, "74min 650MB CD-R", EncoderType::XVCD).fits);
}
