// SPDX-License-Identifier: GPL-3.0-or-later
// ChapterXtractor's chapter start frames against lsdvd -c on the generated discs.
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::readAll;
using tooltest::run;

namespace {

std::string tool()
{
    // The binary sits in its own folder under the application directory and has the same name as
    // that folder.
    return (testenv::appDir() / "ChapterXtractor" / "ChapterXtractor").string();
}

// Builds the IFO path of title set `vts`. The fixed "VTS_0" prefix gives the two-digit name only
// for sets 1 to 9; for example, 2 gives VTS_02_0.IFO.
std::string ifo(const std::string &disc, int vts)
{
    return (testenv::disc(disc) / "VIDEO_TS" / ("VTS_0" + std::to_string(vts) + "_0.IFO")).string();
}

// Chapter start times (ms) of lsdvd's title `title`, from its chapter lengths.
std::vector<double> lsdvdChapterStarts(const std::string &disc, int title)
{
    auto r = run({"/usr/bin/lsdvd", "-c", "-t", std::to_string(title), testenv::disc(disc).string()});
    static const std::regex chapter(R"(Chapter: \d+, Length: (\d+):(\d+):(\d+\.\d+))");
    // Each chapter start is the sum of the lengths before it: lengths of 4.8 s and 5.4 s give {0,
    // 4800, 10200}. The pop_back below drops the last sum, which is the end of the final chapter,
    // leaving one start per chapter. If no line matches, the lone 0 is popped and the list is
    // empty.
    std::vector<double> starts{0};
    std::smatch m;
    for (const auto &l : lines(r.out))
        if (std::regex_search(l, m, chapter))
            starts.push_back(starts.back() + (std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stod(m[3])) * 1000);
    starts.pop_back();
    return starts;
}

} // namespace

TEST(ChapterXtractor, WritesExactFramesOfPal169ChainOne)
{
    const fs::path dir = testenv::freshDir("chapters");
    // -t<n> selects chain n − 1 (the bad inputs below treat -t1 as chain 0), so -t2 is chain one.
    // At 25 frames a second, the expected 0, 120, 255 and 375 are 0, 4.8, 10.2 and 15 s.
    auto r = run({tool(), ifo("pal169", 1), (dir / "CellTimes.tmp").string(), "-p1", "-t2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readAll(dir / "CellTimes.tmp"), "0\n120\n255\n375\n");
    fs::remove_all(dir);
}

// Frames x (1/25 or 1/30 s, the rate the IFO times count in) give lsdvd's chapter starts.
TEST(ChapterXtractor, AgreesWithLsdvdChapters)
{
    struct Case {
        std::string disc;
        int vts, chain, lsdvdTitle, fps;
    };
    const std::vector<Case> cases = {
        {"pal169", 1, 1, 1, 25}, {"pal169", 1, 2, 2, 25}, {"pal169", 2, 1, 3, 25},
        {"ntsc43", 1, 1, 1, 30}, {"ntsc43", 2, 1, 2, 30},
    };
    const fs::path dir = testenv::freshDir("chapters-lsdvd");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disc + " title " + std::to_string(c.lsdvdTitle));
        const fs::path out = dir / "out.txt";
        auto r = run({tool(), ifo(c.disc, c.vts), out.string(), "-p1", "-t" + std::to_string(c.chain + 1)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto frames = lines(readAll(out));
        auto starts = lsdvdChapterStarts(c.disc, c.lsdvdTitle);
        ASSERT_EQ(frames.size(), starts.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_NEAR(std::stod(frames[i]) * 1000.0 / c.fps, starts[i], 2.0) << frames[i];
    }
    fs::remove_all(dir);
}

TEST(ChapterXtractor, BadInputsGiveMessageAndNoFile)
{
    const fs::path dir = testenv::freshDir("chapters-bad");
    const std::string out = (dir / "CellTimes.tmp").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
    };
    // Exit 1 marks an input that cannot be served: a chain out of range, a missing IFO or a
    // missing output folder. Exit 2 marks a command line lacking -t or naming an unknown -p.
    const std::vector<Case> cases = {
        {{ifo("pal169", 1), out, "-p1", "-t1"}, 1},                             // chain 0
        {{ifo("pal169", 1), out, "-p1", "-t4"}, 1},                             // chain 3 of 2
        {{(dir / "VTS_01_0.IFO").string(), out, "-p1", "-t2"}, 1},              // missing IFO
        {{ifo("pal169", 1), out, "-p1"}, 2},                                    // no title
        {{ifo("pal169", 1), out, "-p9", "-t2"}, 2},                             // unknown format
        {{ifo("pal169", 1), (dir / "no" / "x.tmp").string(), "-p1", "-t2"}, 1}, // folder missing
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{tool()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run(argv);
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_NE(r.err.find("ChapterXtractor: "), std::string::npos);
        // After every case the folder is still empty: no output file, not even a partial one, and
        // the missing "no" folder is not created.
        EXPECT_TRUE(fs::is_empty(dir));
    }
    auto help = run({tool(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("-t<n>"), std::string::npos);
    fs::remove_all(dir);
}
