// Chapter points: the chapter tool's command line, what is kept of its output, and the cell
// times file left in every case.
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "image/cell_times.h"
#include "platform/fake_platform.h"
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

// A disc in a drive folder, the chain 1 of title set 2, and the work folder to write into.
struct Disc {
    FakePlatform platform;
    CellTimesInput in;
    fs::path root, work;
    std::string toolOutput; // what the stand-in chapter tool writes; none when null
    bool toolWrites = true;

    explicit Disc(const std::string &name)
    {
        root = testenv::freshDir(name + "-drive");
        fs::create_directories(root / "VIDEO_TS");
        std::ofstream(root / "VIDEO_TS" / "VTS_02_1.VOB") << "";
        work = testenv::freshDir(name + "-work");
        in.appFolder = platform.appFolder();
        in.driveRoot = root.string() + "/";
        in.titleSet = 2;
        in.chainNumber = 1;
        in.workFolder = work.string();
        platform.onProgram("ChapterXtractor", [this](const Command &cmd) {
            if (toolWrites && cmd.args.size() >= 2)
                std::ofstream(cmd.args[1], std::ios::binary) << toolOutput;
            return std::string();
        });
    }
    ~Disc()
    {
        fs::remove_all(root);
        fs::remove_all(work);
    }
    CellTimesResult read() { return readCellTimes(platform, in); }
};

TEST(CellTimes, RunsTheChapterToolAndKeepsItsChapters)
{
    Disc d("cells");
    d.toolOutput = "0\r\n12500\r\n\r\n37025\r\n";
    const auto r = d.read();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(d.platform.commands.size(), 1u);
    EXPECT_EQ(d.platform.commands[0].text(), d.platform.appFolderValue + "/ChapterXtractor/ChapterXtractor " +
                                                 d.root.string() + "/video_ts/VTS_02_0.IFO " + d.work.string() +
                                                 "/CellTimes.tmp -p1 -t2");
    EXPECT_EQ(r.path, d.work.string() + "/CellTimes.txt");
    EXPECT_EQ(readFile(r.path), "12500\r\n37025\r\n");
    EXPECT_FALSE(fs::exists(d.work / "CellTimes.tmp"));
    EXPECT_TRUE(d.platform.messages.empty());
}

TEST(CellTimes, ChainNumberPlusOne)
{
    for (auto [chain, option] : {std::pair{0, "-t1"}, std::pair{12, "-t13"}}) {
        Disc d("cells-chain");
        d.in.chainNumber = chain;
        ASSERT_TRUE(d.read().ok);
        ASSERT_EQ(d.platform.commands.size(), 1u);
        EXPECT_EQ(d.platform.commands[0].args.back(), option);
        EXPECT_EQ(d.platform.commands[0].args[2], "-p1");
    }
}

TEST(CellTimes, NoToolOutputLeavesAnEmptyFileAndReplacesAnOldOne)
{
    Disc d("cells-none");
    std::ofstream(d.work / "celltimes.txt") << "999\r\n"; // an earlier run's file, other case
    d.toolWrites = false;
    const auto r = d.read();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.path, d.work.string() + "/celltimes.txt");
    EXPECT_EQ(readFile(r.path), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.work), fs::directory_iterator()), 1);
}

TEST(CellTimes, MissingWorkFolderWritesNothing)
{
    Disc d("cells-bad");
    d.in.workFolder = (d.work / "gone").string();
    const auto r = d.read();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(d.platform.commands.empty());
    EXPECT_TRUE(fs::is_empty(d.work));
}

// The real chapter tool on a generated disc: chain 1 of title set 1 of pal169 has chapters at
// 5, 10 and 15 s (snapped to picture-group starts by the authoring), that is near frames 125,
// 250 and 375; the chain's own start (frame 0) is dropped.
TEST(CellTimes, RealChapterToolOnAGeneratedDisc)
{
    const fs::path tool = testenv::appDir() / "ChapterXtractor" / "ChapterXtractor";
    ASSERT_TRUE(fs::exists(tool)) << "build the ChapterXtractor target first: " << tool;
    FakePlatform platform;
    platform.appFolderValue = testenv::appDir().string();
    platform.driveList = {Drive{testenv::disc("pal169").string() + "/", true}};
    platform.onProgram("ChapterXtractor", [](const Command &cmd) {
        QStringList args;
        for (const auto &a : cmd.args)
            args << QString::fromStdString(a);
        EXPECT_EQ(QProcess::execute(QString::fromStdString(cmd.program), args), 0) << cmd.text();
        return std::string();
    });
    const fs::path work = testenv::freshDir("cells-real");
    CellTimesInput in;
    in.appFolder = platform.appFolder();
    in.driveRoot = testenv::disc("pal169").string() + "/";
    in.titleSet = 1;
    in.chainNumber = 1;
    in.workFolder = work.string();
    const auto r = readCellTimes(platform, in);
    ASSERT_TRUE(r.ok) << r.error;
    std::istringstream lines(readFile(r.path));
    std::vector<long> frames;
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << line;
        frames.push_back(std::stol(line));
    }
    ASSERT_EQ(frames.size(), 3u) << readFile(r.path);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(double(frames[i]), 125.0 * double(i + 1), 15.0) << i;
    EXPECT_FALSE(fs::exists(work / "CellTimes.tmp"));
    fs::remove_all(work);
}

} // namespace
