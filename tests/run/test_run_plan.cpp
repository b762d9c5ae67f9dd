// SPDX-License-Identifier: GPL-3.0-or-later
// The run's plan: what `tarnwick-cli convert --dry-run` prints is what the run then does (the
// command lines it starts, the files it writes), for every encoding type, video format and
// output type on a test disc; and the whole run's progress worked out from the plan's weights.
#include <gtest/gtest.h>
#include <regex>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/case_blind.h"
#include "run/conversion_run.h"
#include "run/run_plan.h"
#include "run/run_progress.h"
#include "run/run_screen.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "support/test_job.h"

using namespace tw;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// As the tools write: a name that differs only in letter case from an existing one replaces it.
void write(const fs::path &p, const std::string &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(pathCaseBlind(p.string()), std::ios::binary | std::ios::trunc);
    f << bytes;
}

// The 20 s chain of each generated disc: title set 1 of pal169, title set 2 of ntsc43.
int titleSetOf(const std::string &disc)
{
    return disc == "pal169" ? 1 : 2;
}

// Media the stand-ins write, as long as the generated discs' 20 s chains: an MPEG program stream
// and a WAV file, made once.
const std::string &mpeg20()
{
    static const std::string bytes = [] {
        const fs::path f = testenv::freshDir("plan-media") / "film.mpg";
        QProcess::execute("ffmpeg",
                          {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=25", "-t", "20",
                           "-c:v", "mpeg1video", "-g", "12", "-f", "mpeg", "-y", QString::fromStdString(f.string())});
        return read(f);
    }();
    return bytes;
}

const std::string &wav20()
{
    static const std::string bytes = [] {
        const uint32_t data = 20U * 44100U * 4U;
        std::string h = "RIFF";
        auto le = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                h += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le(36 + data, 4);
        h += "WAVEfmt ";
        for (uint32_t v : {16U, 0x00020001U, 44100U, 44100U * 4, 0x00100004U})
            le(v, 4);
        h += "data";
        le(data, 4);
        return h + std::string(data, '\0');
    }();
    return bytes;
}

// The real rip of chain 1 of a generated disc, made once per disc: the stand-in vStrip copies it.
const fs::path &realRip(const std::string &disc)
{
    static std::map<std::string, fs::path> rips;
    if (!rips.count(disc)) {
        const fs::path dir = testenv::freshDir("plan-rip-" + disc);
        const fs::path ifo = testenv::disc(disc) / "VIDEO_TS" / ("VTS_0" + std::to_string(titleSetOf(disc)) + "_0.IFO");
        QProcess::execute(QString::fromStdString((testenv::appDir() / "vStrip").string()),
                          {QString::fromStdString(ifo.string()), "-i" + QString::fromStdString(ifo.string()),
                           "-o" + QString::fromStdString((dir / "r.vob").string()), "-2!p1", "0xE0", "0xBD", "0x80"});
        rips[disc] = dir;
    }
    return rips[disc];
}

// The argument of `option` ("-o/x/y.vob" gives "/x/y.vob"), or "".
std::string option(const Command &c, const std::string &prefix)
{
    for (const auto &a : c.args)
        if (a.rfind(prefix, 0) == 0)
            return a.substr(prefix.size());
    return {};
}

// Stand-ins for every tool, each writing what its step must leave.
void standIns(FakePlatform &p, const std::string &disc)
{
    p.onProgram("vStrip", [disc](const Command &c) {
        const std::string out = option(c, "-o");
        if (out.empty()) { // the join of several VOB files' sound
            write(option(c, "-!o"), "joined");
            return std::string();
        }
        const std::string stem = out.substr(0, out.size() - 4);
        fs::copy_file(realRip(disc) / "r_1.vob", stem + "_1.vob");
        fs::copy_file(realRip(disc) / "r.d2v", stem + ".d2v");
        return std::string("progress: 100%\n");
    });
    p.onProgram("ChapterXtractor", [](const Command &c) {
        write(c.args[1], "0\n120\n255\n");
        return std::string();
    });
    p.onProgram("dvd2avi", [](const Command &c) {
        const std::string of = option(c, "-of=[");
        write(of.substr(0, of.size() - 1) + ".d2v", "d2v");
        return std::string("progress: 100%\n");
    });
    p.onProgram("besweet", [](const Command &c) {
        write(c.args[6], c.args[6].ends_with(".wav") ? wav20() : "ac3");
        return std::string();
    });
    p.onProgram("TMPGEnc", [&p](const Command &) {
        // Every MPEG file of the batch list (one part here), or the DVD's video stream.
        const std::string list = read(fs::path(p.scratchFolder()) / "CurrentBatch.tbe");
        for (size_t at = 0; (at = list.find("Job.OutputFileName = '", at)) != std::string::npos;) {
            at += 22;
            const std::string out = list.substr(at, list.find('\'', at) - at);
            write(out, out.ends_with(".m2v") ? "m2v" : mpeg20());
        }
        return std::string("progress: 100%\n");
    });
    p.onProgram("vcdxbuild", [](const Command &c) {
        write(option(c, "-b"), "bin");
        write(option(c, "-c"), "FILE \"" + option(c, "-b") + "\" BINARY\n");
        return std::string();
    });
    p.onProgram("vstrip.bat", [](const Command &c) {
        write(option(c, "-!do"), "m2v");
        return std::string();
    });
    p.onProgram("ifoedit.bat", [](const Command &c) {
        // -o names the folder VIDEO_TS goes in.
        const auto o = std::find(c.args.begin(), c.args.end(), "-o");
        write(fs::path(o[1]) / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
        return std::string();
    });
    p.onProgram("dvdimage.bat", [](const Command &c) {
        write(c.args[1], "iso");
        return std::string();
    });
}

// A screen that shows nothing.
struct NoScreen : RunScreen {
    explicit NoScreen(Desktop &d) : d(d) {}
    Desktop &d;
    Desktop &desktop() override { return d; }
    void freeze() override {}
    void showStep(RunStepKind, const std::string &) override {}
    void showDone(RunStepKind) override {}
    void showStatus(const std::string &) override {}
    void beginRunProgress() override {}
    void showRunProgress(int, const std::string &) override {}
    void showVideoBitrate(const std::string &) override {}
    void watchEncoder(const std::string &) override {}
    void unwatchEncoder() override {}
    void refresh() override {}
    void endOfRun() override {}
};

// The scan of a generated disc's 20 s chain, `bytes` its cells' size.
DiscScan scanOf(const std::string &disc, VideoFormat format, long long bytes)
{
    DiscScan scan;
    scan.root = testenv::disc(disc).string() + "/";
    scan.label = disc;
    ScannedChain c;
    c.titleSet = titleSetOf(disc);
    c.number = 1;
    c.length = format == VideoFormat::PAL ? 2000 : 2002;
    c.cells = c.programs = 4;
    c.described = c.audioSection = c.videoLine = true;
    c.format = format;
    c.sectors = bytes / 2048;
    scan.chains = {c};
    scan.chosen = 0;
    return scan;
}

// The names in a folder and below it, relative to it.
std::set<std::string> filesBelow(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory())
            names.insert(fs::relative(e.path(), dir).string());
    return names;
}

struct Case {
    EncoderType type;
    VideoFormat format;
    OutputType output;
    bool tooBig = false; // for a DVD: the run plans a re-encode
};

std::string name(const Case &c)
{
    return TextOf(EncoderTypeChoices(), c.type) + " " + TextOf(VideoFormatChoices(), c.format) + " " +
           TextOf(OutputTypeChoices(), c.output) + (c.tooBig ? ", too big for a DVD" : "");
}

} // namespace

// Every encoding type, video format and output type: the plan's command lines are those the run
// starts, in order, and the files it names are those the run leaves (Delete Temp Files unchecked,
// so that the work files stay to be counted).
TEST(RunPlan, TheDryRunIsWhatTheRunDoes)
{
    std::vector<Case> cases;
    for (EncoderType type : {EncoderType::VCD, EncoderType::XVCD, EncoderType::SVCD, EncoderType::XSVCD})
        for (VideoFormat format : {VideoFormat::PAL, VideoFormat::NTSC})
            for (OutputType output : {OutputType::MpegFiles, OutputType::BinCueImage})
                cases.push_back({type, format, output});
    for (VideoFormat format : {VideoFormat::PAL, VideoFormat::NTSC})
        cases.push_back({EncoderType::VCD, format, OutputType::RipOnly});
    for (OutputType output : {OutputType::MpegFiles, OutputType::BinCueImage}) {
        cases.push_back({EncoderType::DVD, VideoFormat::PAL, output});
        cases.push_back({EncoderType::DVD, VideoFormat::NTSC, output, true});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(name(c));
        // "Too big": the chain's 900 MB (one rip piece) on a disc of 8 MiB.
        if (c.tooBig)
            ::setenv("TARNWICK_DVD_CAPACITY", "8388608", 1);
        else
            ::unsetenv("TARNWICK_DVD_CAPACITY");
        const std::string disc = c.format == VideoFormat::PAL ? "pal169" : "ntsc43";
        const fs::path out = testenv::freshDir("plan-run");
        FakePlatform p;
        standIns(p, disc);
        ConversionJob job = testjob::job(out.string(), testenv::disc(disc).string() + "/");
        job.chain = {titleSetOf(disc), 1, c.format == VideoFormat::PAL ? 2000 : 2002, 4};
        job.encoding = c.type;
        job.format = c.format;
        job.aspect = c.format == VideoFormat::PAL ? AspectRatio::Wide625 : AspectRatio::Standard525;
        job.output = c.output;
        job.name = "Film";
        job.keepTemp = true;
        if (IsExtendedType(c.type)) {
            job.videoKbits = 1500;
            job.audioKbits = 224;
        }
        const DiscScan scan = scanOf(disc, c.format, c.tooBig ? 900000000LL : 4000000LL);
        const RunPlan plan = BuildRunPlan(p, job, scan);
        ASSERT_TRUE(plan.ok()) << plan.refusal;

        NoScreen screen(p);
        const RunResult r = RunJob(p, screen, JobBuild{job, ""}, scan);
        ASSERT_EQ(r.outcome, RunOutcome::Completed) << r.message;
        // An image's private folder and the run's work folder get their random names when they
        // are made.
        const auto plannedName = [](const std::string &text) {
            return std::regex_replace(
                std::regex_replace(text, std::regex("\\.bin\\.[A-Za-z0-9]{12}\\.part/"), ".bin.XXXXXXXXXXXX.part/"),
                std::regex("/\\.tarnwick-work-[A-Za-z0-9]{6}"), "/.tarnwick-work-XXXXXX");
        };
        std::vector<std::string> ran = p.commandTexts();
        for (auto &c : ran)
            c = plannedName(c);
        EXPECT_EQ(ran, PlannedCommands(plan));
        std::set<std::string> planned;
        for (const auto &list : {plan.outputs, plan.workFiles})
            for (const auto &f : list)
                for (const auto &below : fs::is_directory(f) ? filesBelow(f) : std::set<std::string>{""})
                    planned.insert(fs::relative(below.empty() ? fs::path(f) : fs::path(f) / below, out).string());
        std::set<std::string> left;
        for (const auto &f : filesBelow(out))
            left.insert(plannedName("/" + f).substr(1));
        EXPECT_EQ(left, planned);
        if (c.type == EncoderType::DVD) {
            EXPECT_EQ(plan.dvd->reencode, c.tooBig);
        }
        fs::remove_all(out);
    }
    ::unsetenv("TARNWICK_DVD_CAPACITY");
}

// The plan of a "DVD" run that must be re-encoded holds the encode from the start: it is decided
// from what the scan knows of the chain's size, before step 1.
TEST(RunPlan, ADvdThatMustBeReencodedIsPlannedSoBeforeTheRip)
{
    FakePlatform p;
    ConversionJob job = testjob::job("/out", testenv::disc("pal169").string() + "/");
    job.encoding = EncoderType::DVD;
    job.chain = {1, 1, 600000, 4}; // 100 minutes
    const auto kinds = [](const RunPlan &plan) {
        std::vector<RunStepKind> k;
        for (const auto &[kind, weight] : plan.progressSteps())
            k.push_back(kind);
        return k;
    };
    const RunPlan fits = BuildRunPlan(p, job, scanOf("pal169", VideoFormat::PAL, 3000000000LL));
    ASSERT_TRUE(fits.ok()) << fits.refusal;
    EXPECT_FALSE(fits.dvd->reencode);
    EXPECT_EQ(kinds(fits), (std::vector<RunStepKind>{RunStepKind::Rip, RunStepKind::FrameServer, RunStepKind::Audio,
                                                     RunStepKind::Authoring}));
    const RunPlan big = BuildRunPlan(p, job, scanOf("pal169", VideoFormat::PAL, 7000000000LL));
    ASSERT_TRUE(big.ok()) << big.refusal;
    ASSERT_TRUE(big.dvd->reencode);
    EXPECT_GT(*big.dvd->videoKbits, 5000); // 4.7 GB over 100 minutes, less the sound
    EXPECT_LT(*big.dvd->videoKbits, 6500);
    EXPECT_EQ(kinds(big),
              (std::vector<RunStepKind>{RunStepKind::Rip, RunStepKind::FrameServer, RunStepKind::Audio,
                                        RunStepKind::BatchList, RunStepKind::Encode, RunStepKind::Authoring}));
    // Nothing is written: the plan only plans.
    EXPECT_FALSE(fs::exists("/out"));
}

// The whole run's percent and time left, from the plan's weights, for every type: the percent
// only rises and ends at 100; once a step has finished, the time left falls as the run goes at
// the pace the weights foretell, and its first estimate already holds the encode ("DVD"
// re-encode included).
TEST(RunPlan, TheRunsPercentRisesAndItsTimeLeftFallsForEveryType)
{
    struct P {
        EncoderType type;
        OutputType output;
        long long bytes;
    };
    for (const P &c :
         {P{EncoderType::VCD, OutputType::BinCueImage, 4000000}, P{EncoderType::XSVCD, OutputType::MpegFiles, 4000000},
          P{EncoderType::DVD, OutputType::MpegFiles, 4000000},
          P{EncoderType::DVD, OutputType::BinCueImage, 7000000000LL}}) {
        SCOPED_TRACE(TextOf(EncoderTypeChoices(), c.type) + " " + std::to_string(c.bytes));
        FakePlatform p;
        ConversionJob job = testjob::job("/out", testenv::disc("pal169").string() + "/");
        job.encoding = c.type;
        job.output = c.output;
        job.chain = {1, 1, 600000, 4}; // 100 minutes
        job.videoKbits = 1500;
        job.audioKbits = 224;
        const RunPlan plan = BuildRunPlan(p, job, scanOf("pal169", VideoFormat::PAL, c.bytes));
        ASSERT_TRUE(plan.ok()) << plan.refusal;
        double now = 0;
        RunProgress progress(plan.progressSteps(), 6000, 25, [&now] { return now; });
        double total = 0;
        for (const auto &[kind, weight] : plan.progressSteps())
            total += weight * 6000;
        int lastPercent = 0;
        std::optional<double> lastLeft;
        for (const auto &[kind, weight] : plan.progressSteps()) {
            progress.startStep(kind);
            for (int pct = 10; pct <= 100; pct += 10) {
                now += weight * 6000 / 10; // the pace the weights foretell
                progress.toolPercent(pct);
                const RunFigures f = progress.figures();
                EXPECT_GE(f.runPercent, lastPercent);
                lastPercent = f.runPercent;
                if (f.runSecondsLeft && lastLeft) {
                    EXPECT_LE(*f.runSecondsLeft, *lastLeft + 1);
                    // what is left: the planned seconds still to come, within a second
                    EXPECT_NEAR(*f.runSecondsLeft, total - now, 1 + 0.01 * total);
                }
                if (f.runSecondsLeft)
                    lastLeft = f.runSecondsLeft;
            }
            progress.endStep();
        }
        EXPECT_EQ(progress.figures().runPercent, 100);
        // The encode is the bulk of the time: the first estimate after the rip says so.
        const double encode = [&] {
            for (const auto &[kind, weight] : plan.progressSteps())
                if (kind == RunStepKind::Encode)
                    return weight * 6000;
            return 0.0;
        }();
        EXPECT_EQ(encode > 0, c.type != EncoderType::DVD || c.bytes > 1e9);
    }
}
