// SPDX-License-Identifier: GPL-3.0-or-later
// Chapter points: the chapter tool's command line and what is kept of its output.
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "image/cell_times.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CellTimes, WhatIsKeptOfTheToolOutput)
{
    struct C {
        const char *what, *output, *expected;
    };
    const C cases[] = {
        {"zeros and blanks dropped", "0\r\n12500\r\n\r\n37025\r\n", "12500\r\n37025\r\n"},
        {"blanks around values", "  12500  \r\n 37025\r\n", "12500\r\n37025\r\n"},
        {"only zeros and blank lines", "0\r\n\r\n   \r\n0\r\n 0 \r\n", ""},
        {"nothing at all", "", ""},
        {"line ends of LF alone, last line unended", "0\n750\n1500", "750\r\n1500\r\n"},
        {"a line with commas gives one line per piece", "750,1500\r\n3000\r\n", "750\r\n1500\r\n3000\r\n"},
        {"zero is dropped only as a whole line", "00\r\n0,5\r\n", "00\r\n0\r\n5\r\n"},
    };
    for (const C &c : cases)
        EXPECT_EQ(cellTimesText(c.output), c.expected) << c.what;
}

TEST(CellTimes, TheChapterToolsCommandLine)
{
    const Command c = chapterToolCommand("/opt/app/", "/media/dvd/video_ts/VTS_02_0.IFO", "/w/CellTimes.tmp", 1);
    EXPECT_EQ(c.text(), "/opt/app/ChapterXtractor/ChapterXtractor /media/dvd/video_ts/VTS_02_0.IFO /w/CellTimes.tmp "
                        "-p1 -t2");
    // Chain n is title n + 1.
    EXPECT_EQ(chapterToolCommand("/a", "i", "o", 0).args.back(), "-t1");
    EXPECT_EQ(chapterToolCommand("/a", "i", "o", 12).args.back(), "-t13");
    EXPECT_EQ(chapterToolCommand("/a", "i", "o", 12).args[2], "-p1");
}

// The real chapter tool on a generated disc: chain 1 of title set 1 of pal169 has chapters at
// 5, 10 and 15 s (snapped to picture-group starts by the authoring), that is near frames 125,
// 250 and 375; the chain's own start (frame 0) is dropped.
TEST(CellTimes, RealChapterToolOnAGeneratedDisc)
{
    const fs::path tool = testenv::appDir() / "ChapterXtractor" / "ChapterXtractor";
    ASSERT_TRUE(fs::exists(tool)) << "build the ChapterXtractor target first: " << tool;
    const fs::path work = testenv::freshDir("cells-real");
    const Command cmd =
        chapterToolCommand(testenv::appDir().string(), testenv::disc("pal169").string() + "/video_ts/VTS_01_0.IFO",
                           (work / "CellTimes.tmp").string(), 1);
    QStringList args;
    for (const auto &a : cmd.args)
        args << QString::fromStdString(a);
    ASSERT_EQ(QProcess::execute(QString::fromStdString(cmd.program), args), 0) << cmd.text();
    const std::string cells = cellTimesText(readFile(work / "CellTimes.tmp"));
    std::istringstream lines(cells);
    std::vector<long> frames;
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << line;
        frames.push_back(std::stol(line));
    }
    ASSERT_EQ(frames.size(), 3u) << cells;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(double(frames[i]), 125.0 * double(i + 1), 15.0) << i;
    fs::remove_all(work);
}

} // namespace
