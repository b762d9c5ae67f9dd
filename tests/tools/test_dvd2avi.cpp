// SPDX-License-Identifier: GPL-3.0-or-later
// dvd2avi's command line as the run gives it, names with commas, case-blind output, bad input.
#include "common/d2v.h"
#include "support/test_env.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Path of the dvd2avi binary under the app folder; every test below runs it with a fresh folder as
// its working directory.
std::string dvd2avi()
{
    return (testenv::appDir() / "dvd2avi/dvd2avi").string();
}
} // namespace

// The two-file list is the same VOB twice, so the project's frame and file counts double and frame
// 700 falls in the second file.
TEST(Dvd2avi, IndexesTheListIntoTheProjectWithItsOptions)
{
    auto dir = testenv::freshDir("dvd2avi");
    const fs::path vob = testenv::disc("pal169") / "VIDEO_TS/VTS_01_1.VOB";
    fs::copy_file(vob, dir / "riped_1.vob");
    // The comma inside this name must not split the bracketed "-if=[...]" list: the project must
    // still list exactly two files, the second named "a,b.vob".
    fs::copy_file(vob, dir / "a,b.vob");      // a name holding a comma
    // The output base is given as "Riped", yet the project read back is "riped.d2v", so this stale
    // lower-case file must be overwritten rather than left beside a new "Riped.d2v".
    tooltest::spit(dir / "riped.d2v", "old"); // replaced: names are case-blind
    auto r = tooltest::run({dvd2avi(), "-ia=1", "-fo=1", "-cs=2", "-yr=2", "-tn=0",
                            "-if=[" + (dir / "riped_1.vob").string() + "," + (dir / "a,b.vob").string() + "]",
                            "-of=[" + (dir / "Riped").string() + "]", "-exit"},
                           dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Fifteen characters is exactly the length of "progress: 100%\n", so standard output must end
    // with that progress line.
    EXPECT_EQ(r.out.substr(r.out.size() - 15), "progress: 100%\n");
    // Fails only if both spellings exist as two distinct files; one file reached by either name is
    // accepted.
    EXPECT_FALSE(fs::exists(dir / "Riped.d2v") && fs::exists(dir / "riped.d2v") &&
                 !fs::equivalent(dir / "Riped.d2v", dir / "riped.d2v"));
    tw::d2v::Project p;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dir / "riped.d2v", p, error)) << error;
    EXPECT_EQ(p.files, (std::vector<std::string>{(dir / "riped_1.vob").string(), (dir / "a,b.vob").string()}));
    EXPECT_EQ(p.option("fo"), "1");
    EXPECT_EQ(p.option("ia"), "1");
    // 700 frames per copy (28 s at 25 fps), times two copies.
    EXPECT_EQ(p.video.frames, 1400); // 28 s at 25 fps, twice
    // Cross-multiplying checks a 16:9 display aspect without requiring the fraction to be stored
    // in lowest terms.
    EXPECT_EQ(p.video.darNum * 9, p.video.darDen * 16);
    // File indices count from zero, so frame 700, the first frame of the second copy, must lie in
    // a group of pictures of file 1.
    EXPECT_EQ(p.gops[p.gopForFrame(700)].file, 1);
    fs::remove_all(dir);
}

// The film disc's title set holds a 20 s soft-telecined film and a 12 s hybrid (4 s film, 4 s
// video, 4 s film): 480 + 96 + 120 + 96 pictures showing 1920 fields, 32.03 s.
TEST(Dvd2avi, FieldOperationServesTheFilmsPlayingTime)
{
    auto dir = testenv::freshDir("dvd2avi-fo");
    // One dvd2avi run per case: the disc, the "-fo" value, and the serving mode, served frame
    // count, rate numerator and progressive picture count the project must record.
    struct Case {
        std::string disc;
        int fo;
        tw::d2v::Serve serve;
        int64_t frames;
        int rateNum;
        int64_t progressiveFrames; // the hybrid's 120 video pictures are interlaced
    } cases[] = {
        {"film", 0, tw::d2v::Serve::Display, 960, 30000, 672},
        {"film", 1, tw::d2v::Serve::Film, 768, 24000, 672},
        {"film", 2, tw::d2v::Serve::Coded, 792, 30000, 672},
        {"ntsc43", 1, tw::d2v::Serve::Display, 360, 30000, 360}, // video, not film: as it displays
    };
    for (const auto &c : cases) {
        const fs::path vob = testenv::disc(c.disc) / "VIDEO_TS/VTS_01_1.VOB";
        auto r = tooltest::run({dvd2avi(), "-fo=" + std::to_string(c.fo), "-if=[" + vob.string() + "]",
                                "-of=[" + (dir / "p").string() + "]"},
                               dir);
        ASSERT_EQ(r.status, 0) << r.err;
        tw::d2v::Project p;
        std::string error;
        ASSERT_TRUE(tw::d2v::readProject(dir / "p.d2v", p, error)) << error;
        EXPECT_EQ(p.video.serve, c.serve) << c.disc << " fo=" << c.fo;
        EXPECT_EQ(p.video.frames, c.frames) << c.disc << " fo=" << c.fo;
        EXPECT_EQ(p.video.rateNum, c.rateNum) << c.disc << " fo=" << c.fo;
        // Every case runs at an NTSC rate over 1001: 30000/1001 or 24000/1001.
        EXPECT_EQ(p.video.rateDen, 1001);
        // The served frame list must agree with the frame count the header records.
        EXPECT_EQ(int64_t(p.servedFrames().size()), c.frames);
        EXPECT_EQ(p.video.progressiveFrames, c.progressiveFrames) << c.disc << " fo=" << c.fo;
        // Only the ntsc43 source serves progressive frames; the film disc's 120 interlaced video
        // pictures make it false under every field operation.
        EXPECT_EQ(tw::d2v::servesProgressiveFrames(p.video), c.disc == "ntsc43") << c.disc << " fo=" << c.fo;
    }
    fs::remove_all(dir);
}

// The hybrid chain alone (ripped by vStrip): 96 film pictures, 120 interlaced video pictures,
// 96 film pictures; 720 fields, 12.01 s. As it displays: 360 frames at 29.97. Force film: 288
// frames at 23.976, the film pictures once each and the video section's 120 pictures thinned
// to 96 (one in five left out), so both keep the chain's time.
TEST(Dvd2avi, HybridStreamKeepsItsTimeEitherWay)
{
    auto dir = testenv::freshDir("dvd2avi-hybrid");
    const fs::path vts = testenv::disc("film") / "VIDEO_TS";
    // A one-line source list for vStrip's "@" argument, ended by CR LF.
    tooltest::spit(dir / "vob.lst", (vts / "VTS_01_1.VOB").string() + "\r\n");
    auto r = tooltest::run({(testenv::appDir() / "vStrip").string(), "@" + (dir / "vob.lst").string(),
                            "-i" + (vts / "VTS_01_0.IFO").string(), "-o" + (dir / "riped.vob").string(), "-$1024",
                            "-2!p2", "0xE0"},
                           dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int fo : {0, 1}) {
        r = tooltest::run({dvd2avi(), "-fo=" + std::to_string(fo), "-if=[" + (dir / "riped_1.vob").string() + "]",
                           "-of=[" + (dir / "Riped").string() + "]"},
                          dir);
        // Both runs write the same "Riped.d2v", so each iteration reads the project from its own
        // run.
        ASSERT_EQ(r.status, 0) << r.err;
        tw::d2v::Project p;
        std::string error;
        ASSERT_TRUE(tw::d2v::readProject(dir / "Riped.d2v", p, error)) << error;
        EXPECT_EQ(p.video.pictures, 312);
        EXPECT_EQ(p.video.fields, 720);
        // Counted by fields: the 192 film pictures show 480 of the 720 fields, and 480 / 720
        // truncates to 66.
        EXPECT_EQ(p.video.filmPercent, 66);
        // 96 + 96 film pictures; the 120 video pictures are not progressive.
        EXPECT_EQ(p.video.progressiveFrames, 192);
        EXPECT_FALSE(tw::d2v::servesProgressiveFrames(p.video)); // the video section is interlaced
        const auto frames = p.servedFrames();
        if (fo == 0) {
            EXPECT_EQ(p.video.serve, tw::d2v::Serve::Display);
            EXPECT_EQ(frames.size(), 360u);
            continue;
        }
        EXPECT_EQ(p.video.serve, tw::d2v::Serve::Film);
        ASSERT_EQ(frames.size(), 288u);
        std::vector<int64_t> video;
        for (size_t n = 0; n < frames.size(); ++n) {
            // Equal top and bottom means each served film frame takes both fields from one
            // picture, with no weaving.
            EXPECT_EQ(frames[n].top, frames[n].bottom);
            if (n < 96)
                EXPECT_EQ(frames[n].top, int64_t(n)); // film: every picture
            else if (n >= 192)
                EXPECT_EQ(frames[n].top, int64_t(n) + 24);
            else
                video.push_back(frames[n].top);
        }
        ASSERT_EQ(video.size(), 96u);
        // Steps of 1 or 2 between kept video pictures mean no two neighbouring pictures are both
        // left out.
        for (size_t i = 0; i + 1 < video.size(); ++i) {
            EXPECT_GE(video[i + 1] - video[i], 1);
            EXPECT_LE(video[i + 1] - video[i], 2);
        }
        // Kept video pictures stay inside the video section, pictures 96 to 215.
        EXPECT_GE(video.front(), 96);
        EXPECT_LE(video.back(), 215);
    }
    fs::remove_all(dir);
}

// Each bad command line must exit with status 1, name its problem on standard error, and write no
// project.
TEST(Dvd2avi, BadInputGivesAMessageAndNoProject)
{
    auto dir = testenv::freshDir("dvd2avi-bad");
    const std::string out = "-of=[" + (dir / "Riped").string() + "]";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-if=[" + (dir / "missing.vob").string() + "]", out}, "cannot read"},
        {{"-if=[/etc/hostname]", out}, "no MPEG video"},
        {{"-if=[a.vob]", out, "-zz=1"}, "unknown option"},
        {{"-if=[a.vob]"}, "no output base"},
        {{out}, "no input files"},
        {{"-fo=x", "-if=[a.vob]", out}, "needs a number"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{dvd2avi()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = tooltest::run(args, dir);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "Riped.d2v"));
    }
    // The help text exits 0 and shows the bracketed input list syntax.
    auto help = tooltest::run({dvd2avi(), "--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-if=[a,b,...]"), std::string::npos);
    fs::remove_all(dir);
}
