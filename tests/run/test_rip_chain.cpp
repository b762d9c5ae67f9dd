// SPDX-License-Identifier: GPL-3.0-or-later
// The rip, step 1 of a run's plan: its source list, its command line and what the run makes of a
// rip that fails, with a stand-in vStrip; and one real rip of a generated disc into a name that
// holds blanks and shell characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/about.h"
#include "run/conversion_run.h"
#include "run/file_name.h"
#include "run/run_messages.h"
#include "run/run_plan.h"
#include "support/fake_platform.h"
#include "support/real_platform.h"
#include "support/recording_screen.h"
#include "support/test_env.h"
#include "support/test_job.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void touch(const fs::path &p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A disc folder with the given files below video_ts/, a work folder, and a stand-in vStrip that
// keeps the source list it was given and writes the first piece unless told not to.
struct RipFixture {
    fs::path root = testenv::freshDir("rip");
    fs::path discRoot = root / "disc";
    fs::path work = root / "work";
    FakePlatform p;
    ConversionJob job = testjob::job(work.string(), discRoot.string() + "/");
    std::string listSeen;
    bool writeOutput = true;

    explicit RipFixture(const std::vector<std::string> &discFiles)
    {
        for (const auto &f : discFiles)
            touch(discRoot / "video_ts" / f);
        fs::create_directories(work);
        job.chain = {1, 1, 60512, 0};
        p.onProgram("vStrip", [this](const Command &c) {
            listSeen = slurp(c.args.at(0).substr(1));
            std::string out = c.args.at(2).substr(2); // -o<folder><name>.vob
            out = out.substr(0, out.size() - 4) + "_1.vob";
            if (writeOutput && out.rfind(root.string(), 0) == 0)
                std::ofstream(out) << "pack";
            return std::string("vStrip: cannot read sector 1200\n");
        });
    }
    ~RipFixture() { fs::remove_all(root); }
    std::string disc() const { return discRoot.string() + "/video_ts/"; }
    std::string vobList() { return p.scratchFolder() + "/vob.lst"; }
    // The rip of the plan: its source list, then vStrip.
    RunPlan plan() { return BuildRunPlan(p, job, DiscScan{}); }
    Command rip() { return *plan().steps.at(0).command; }
    // The run of "Only Rip Vob's" on the fake platform, its messages shown on the platform.
    RunResult run()
    {
        job.output = OutputType::RipOnly;
        testenv::RecordingScreen screen(p);
        return RunJob(p, screen, JobBuild{job, ""}, DiscScan{});
    }
};

} // namespace

TEST(RipChain, CommandLineAndSourceList)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob", "vts_01_2.vob", "vts_02_1.vob"});
    const RunPlan plan = f.plan();
    ASSERT_TRUE(plan.ok()) << plan.refusal;
    EXPECT_EQ(plan.steps[0].command->text(), f.p.appFolder() + "/vStrip @" + f.vobList() + " -i" + f.disc() +
                                                 "vts_01_0.ifo -o" + f.work.string() +
                                                 "/.tarnwick-work-XXXXXX/riped.vob -$1024 -2!p1 0xE0 0xBD 0x80");
    EXPECT_EQ(plan.steps[0].writes, f.vobList());
    EXPECT_EQ(plan.steps[0].content, f.disc() + "vts_01_1.vob\r\n" + f.disc() + "vts_01_2.vob\r\n");
    // The run writes the list for vStrip and takes it away again.
    f.run();
    EXPECT_EQ(f.listSeen, f.disc() + "vts_01_1.vob\r\n" + f.disc() + "vts_01_2.vob\r\n");
    EXPECT_FALSE(fs::exists(f.vobList()));
}

TEST(RipChain, TitleSet12Chain3WithAGapAndTenVobFiles)
{
    std::vector<std::string> files = {"VTS_12_0.IFO"};
    for (int i = 1; i <= 10; ++i)
        if (i != 2)
            files.push_back("VTS_12_" + std::to_string(i) + ".VOB");
    RipFixture f(files);
    f.job.chain = {12, 3, 6000, 0};
    const RunPlan plan = f.plan();
    const Command &c = *plan.steps.at(0).command;
    // The disc's own spelling of its files is kept.
    EXPECT_EQ(c.args.at(1), "-i" + f.disc() + "VTS_12_0.IFO");
    EXPECT_EQ(c.args.at(4), "-2!p3");
    std::string expected;
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9})
        expected += f.disc() + "VTS_12_" + std::to_string(i) + ".VOB\r\n";
    EXPECT_EQ(plan.steps[0].content, expected);
}

TEST(RipChain, AudioWithoutPrivateStreamHasNoPrefix)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob"});
    f.job.audio = *AudioFromEntry("2. 0xC0 MPEG 2ch 48kHz de");
    const std::string t = f.rip().text();
    EXPECT_EQ(t.substr(t.size() - 16), " -2!p1 0xE0 0xC0");
    EXPECT_EQ(f.rip().args.size(), 7u);
}

TEST(RipChain, OutputFolderAtTheRoot)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob"});
    f.job.folder = "";
    // A full run rips into its work folder, named as the plan shows it before the run.
    EXPECT_EQ(f.rip().args.at(2), "-o/.tarnwick-work-XXXXXX/riped.vob");
}

TEST(RipChain, FailedRipShowsTheRipErrorAndRemovesTheList)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob"});
    f.writeOutput = false;
    EXPECT_EQ(f.run().outcome, RunOutcome::Failed);
    EXPECT_FALSE(fs::exists(f.vobList()));
    ASSERT_EQ(f.p.messages.size(), 1u);
    EXPECT_EQ(f.p.messages[0].rfind("ERROR:\r There was a problem ripping the DVD.\r"
                                    " Please make sure that you have downloaded and installed one of the ASPI Layers\r"
                                    " from the website (" +
                                        AboutWebAddress(f.p) +
                                        ") and that you restarted your computer\r"
                                        " after installing.\r\r",
                                    0),
              0u)
        << f.p.messages[0];
    // A first piece without the rip's project is no rip either: the piece goes.
    RipFixture g({"vts_01_0.ifo", "vts_01_1.vob"});
    g.job.name = "Saved";
    EXPECT_EQ(g.run().outcome, RunOutcome::Failed);
    EXPECT_FALSE(fs::exists(g.work / "Saved_1.vob"));
    ASSERT_EQ(g.p.messages.size(), 1u);
    EXPECT_NE(g.p.messages[0].find("vStrip left no usable " + g.work.string() + "/Saved.d2v."), std::string::npos)
        << g.p.messages[0];
    EXPECT_NE(g.p.messages[0].find("vStrip: cannot read sector 1200"), std::string::npos) << g.p.messages[0];
}

TEST(RipChain, NoDiscWritesNothing)
{
    RipFixture f({"vts_01_0.ifo"}); // no VOB file: not a DVD-Video
    EXPECT_EQ(f.plan().refusal, kNoDvdDiscMessage);
    EXPECT_EQ(f.run().outcome, RunOutcome::Refused);
    EXPECT_EQ(f.p.messages, std::vector<std::string>{"Could Not Find A DVD Disc"});
    EXPECT_TRUE(f.p.commands.empty());
    EXPECT_FALSE(fs::exists(f.vobList()));
}

TEST(RipChain, PathAsNameIsRefusedBeforeTheRip)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob"});
    f.job.name = "../escape";
    EXPECT_EQ(f.run().outcome, RunOutcome::Refused);
    EXPECT_TRUE(f.p.commands.empty());
    EXPECT_EQ(f.p.messages, std::vector<std::string>{kFileNameRefused});
}

TEST(RipChain, NameWithBlanksAndShellCharactersIsOneArgument)
{
    RipFixture f({"vts_01_0.ifo", "vts_01_1.vob"});
    f.job.output = OutputType::RipOnly;
    f.job.name = "My Film; touch pwned $(id) & 'x' \"y\" *";
    EXPECT_EQ(f.rip().args.at(2), "-o" + f.work.string() + "/" + f.job.name + ".vob");
    EXPECT_EQ(f.rip().args.size(), 8u);
}

// ---- with the real vStrip ------------------------------------------------------------------

using testenv::RealPlatform;

TEST(RipChainReal, GeneratedDiscIntoANameWithShellCharacters)
{
    if (!fs::exists(testenv::appDir() / "vStrip") || !fs::exists(testenv::disc("pal169")))
        GTEST_SKIP() << "needs the application folder and the generated discs";
    const auto root = testenv::freshDir("rip-real");
    const auto work = root / "out folder $(id)";
    fs::create_directories(work);
    fs::create_directories(root / "scratch");
    RealPlatform p;
    p.scratch = (root / "scratch").string();
    ConversionJob job = testjob::job(work.string(), testenv::disc("pal169").string() + "/");
    job.output = OutputType::RipOnly;
    job.name = "My Film; touch pwned & 'x' *";
    const auto cwd = fs::current_path();
    fs::current_path(root);
    testenv::RecordingScreen screen(p);
    const RunResult r = RunJob(p, screen, JobBuild{job, ""}, DiscScan{});
    fs::current_path(cwd);
    EXPECT_EQ(r.outcome, RunOutcome::Completed) << r.message;
    EXPECT_GT(fs::file_size(work / (job.name + "_1.vob")), 100000u);
    EXPECT_TRUE(fs::exists(work / (job.name + ".d2v")));
    EXPECT_TRUE(fs::exists(work / (job.name + "_1.twk")));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(work / "pwned"));
    EXPECT_FALSE(fs::exists(root / "scratch" / "vob.lst"));
    fs::remove_all(root);
}
