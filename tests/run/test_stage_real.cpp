// SPDX-License-Identifier: GPL-3.0-or-later
// The stage commands with the real tools of the application folder, in a work folder whose
// name holds blanks and shell characters: each tool takes the argument vector as built and
// leaves the file the run relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/vcd_imager_xml.h"
#include "platform/linux_platform.h"
#include "run/job_writers.h"
#include "run/run_plan.h"
#include "run/stage_commands.h"
#include "support/real_platform.h"
#include "support/test_env.h"
#include "support/test_job.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

using testenv::RealPlatform;

// Reads at most n bytes. A shorter or unopenable file gives what was read, down to an empty
// string, since gcount trims the buffer.
std::string head(const fs::path &p, size_t n)
{
    std::ifstream in(p, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// All four tools and the generated ntsc43 disc must exist; otherwise the tests skip.
bool haveTools()
{
    for (const char *t : {"vStrip", "dvd2avi/dvd2avi", "BeSweet/besweet", "vcdimager/vcdxbuild"})
        if (!fs::exists(testenv::appDir() / t))
            return false;
    return fs::exists(testenv::disc("ntsc43"));
}

// The rip of the job's plan: its source list written, then vStrip. True when it made its first piece.
bool rip(RealPlatform &p, const ConversionJob &job)
{
    // The work files go into the job's folder itself here.
    const RunPlan plan = BuildRunPlan(job, DiscScan{}, testenv::appDir().string(), p.scratch, job.folder);
    // The first planned step is the rip; at() throws if the plan has none. Its source list is
    // written to rip.writes before vStrip runs.
    const PlannedStep &rip = plan.steps.at(0);
    std::ofstream(rip.writes, std::ios::binary) << rip.content;
    p.runCommand(*rip.command, {});
    // Success is judged only by the first piece existing.
    return fs::exists(job.folder + "/riped_1.vob");
}

} // namespace

TEST(StagesReal, RipFrameServerAndJoinedLpcmAudio)
{
    if (!haveTools())
        GTEST_SKIP() << "needs the application folder's tools and the generated discs";
    const auto root = testenv::freshDir("stages-real");
    // The folder name holds ';', '$(id)' and quotes. If any command were run through a shell,
    // touch would create pwned, which the checks below look for in the folder and in root.
    const fs::path work = root / "my rips; touch pwned $(id) 'q'";
    fs::create_directories(work);
    fs::create_directories(root / "scratch");
    RealPlatform p;
    p.scratch = (root / "scratch").string();
    ConversionJob job = testjob::job(work.string(), testenv::disc("ntsc43").string() + "/");
    job.chain = {1, 1, 1201, 0};
    job.audio = *AudioFromEntry("2. 0xBD 0xA0 LPCM 2ch 48kHz es");
    job.encoding = EncoderType::SVCD;
    job.format = VideoFormat::NTSC;
    const auto cwd = fs::current_path();
    // Root becomes the working folder so that a stray relative touch would land where the check
    // looks.
    fs::current_path(root);
    ASSERT_TRUE(rip(p, job));

    // The frame server's own project replaces the rip's: take that one away to see it made.
    fs::remove(work / "riped.d2v");
    // Two VOB files in the set, so that LPCM audio is joined by vStrip first.
    fs::copy_file(work / "riped_1.vob", work / "riped_2.vob");
    // Pieces 1 and 2 make the LPCM track take the vStrip join.
    const RunPlan plan = BuildRunPlan(job, DiscScan{}, testenv::appDir().string(), p.scratch, {1, 2}, job.folder);
    {
        // The list has one piece per line with CRLF line ends.
        std::ofstream list(work / "Riped.lst", std::ios::binary);
        for (const auto &f : plan.vobFiles)
            list << f << "\r\n";
    }
    p.runCommand(FrameServerCommand(job, plan), {});
    for (const auto &c : ConvertAudioCommands(job, plan))
        p.runCommand(c, {});
    fs::current_path(cwd);

    EXPECT_TRUE(p.shown.empty());
    EXPECT_TRUE(fs::exists(work / "Riped.d2v"));
    EXPECT_GT(fs::file_size(work / "Riped_audio.vob"), 0u);
    // A RIFF header shows BeSweet wrote a real wav, not just an empty file.
    EXPECT_EQ(head(work / "riped.wav", 4), "RIFF");
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(work / "pwned"));
    fs::remove_all(root);
}

TEST(StagesReal, VcdxbuildTakesThePathsBare)
{
    if (!haveTools() || std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs vcdxbuild and ffmpeg";
    const auto root = testenv::freshDir("image-real");
    const fs::path work = root / "out & 'q' $(id)";
    fs::create_directories(work);
    const std::string name = "My Film; touch pwned";
    const fs::path mpeg = work / (name + ".mpg");
    // The clip is made under a plain name and then renamed, so the test's own shell command never
    // sees the odd characters.
    const std::string make = "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=352x240:rate=30000/1001 "
                             "-f lavfi -i sine=sample_rate=44100 -t 2 -target ntsc-vcd -y '" +
                             (root / "clip.mpg").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    fs::rename(root / "clip.mpg", mpeg);
    {
        std::ofstream(work / "CellTimes.txt", std::ios::binary) << "";
    }

    RealPlatform p;
    p.scratch = root.string();
    ConversionJob job = testjob::job(work.string());
    job.format = VideoFormat::NTSC;
    job.chain = {1, 1, 200, 0};
    // 1 is the success result.
    const VcdXmlResult xml = WriteVcdImagerXml(p, job, mpeg.string(), (work / "CellTimes.txt").string(), 1);
    ASSERT_EQ(xml.result, 1) << xml.error;

    job.name = name;
    // The description path must carry the unusual name whole, since vcdxbuild is given exactly
    // that path.
    ASSERT_EQ(DiscImageDescription(job, 1, 1), (work / (name + ".xml")).string());
    std::vector<std::string> lines;
    p.runCommand(DiscImageCommand(job, testenv::appDir().string(), 1, 1),
                 [&](const std::string &l) { lines.push_back(l); });
    EXPECT_GT(fs::file_size(work / (name + ".bin")), 0u);
    EXPECT_GT(fs::file_size(work / (name + ".cue")), 0u);
    EXPECT_FALSE(fs::exists(work / "pwned"));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    fs::remove_all(root);
}

TEST(StagesReal, DvdStreamPreparationOfASetThatFits)
{
    // The skip also requires dvdauthor on the path.
    if (!haveTools() || !fs::exists(testenv::appDir() / "ifoedit/ifoedit.bat") ||
        std::system("command -v dvdauthor >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs the batch files and dvdauthor";
    const auto root = testenv::freshDir("dvd-real");
    const fs::path work = root / "dvd work";
    fs::create_directories(work);
    RealPlatform p;
    p.scratch = root.string();
    ConversionJob job = testjob::job(work.string(), testenv::disc("pal169").string() + "/");
    job.encoding = EncoderType::DVD;
    ASSERT_TRUE(rip(p, job));
    const RunPlan plan = BuildRunPlan(job, DiscScan{}, testenv::appDir().string(), p.scratch, {1}, job.folder);
    ASSERT_TRUE(plan.ok()) << plan.refusal;
    // The set fits, so the stream commands demultiplex and author without re-encoding.
    EXPECT_FALSE(plan.dvd->reencode);
    {
        std::ofstream(work / "Riped.lst", std::ios::binary) << plan.vobFiles[0] << "\r\n";
    }
    for (const auto &c : ConvertAudioCommands(job, plan))
        p.runCommand(c, {});
    // The AC3 file must exist before the stream commands, since authoring takes Riped.ac3.
    ASSERT_TRUE(fs::exists(work / "riped.ac3"));
    for (const auto &c : DvdStreamCommands(plan))
        p.runCommand(c, {});
    EXPECT_GT(fs::file_size(work / "Riped.m2v"), 0u);
    // The first title VOB in VIDEO_TS shows that authoring finished.
    EXPECT_TRUE(fs::exists(work / "VIDEO_TS" / "VTS_01_1.VOB"));
    fs::remove_all(root);
}
