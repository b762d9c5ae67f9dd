// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver's logic on the fake platform: texts, refusals, the input set of an info file,
// the step checks, and the "DVD" branch. (Runs on real discs and tools: tests/e2e.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/run_conversion.h"
#include "app/window_job.h"
#include "platform/stop_request.h"
#include "run/run_messages.h"
#include "run/run_progress.h"
#include "run/run_screen.h"
#include "run/stage_commands.h"
#include "support/fake_platform.h"
#include "support/recording_screen.h"
#include "support/test_env.h"

using namespace tw;
namespace fs = std::filesystem;

namespace {

void write(const fs::path &p, const std::string &bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string read(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// What the stand-ins write must pass the step checks: an MPEG program stream and a WAV file
// as long as the chain (20 s), made once.
const std::string &mpeg20()
{
    static const std::string bytes = [] {
        const fs::path f = testenv::freshDir("driver-media") / "film.mpg";
        const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x64:rate=25 -t 20 "
                                "-c:v mpeg1video -g 12 -f mpeg -y '" +
                                f.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return read(f);
    }();
    return bytes;
}

const std::string &wav20()
{
    static const std::string bytes = [] {
        const uint32_t data = 20u * 44100u * 4u;
        std::string h = "RIFF";
        auto le32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto le16 = [&](uint16_t v) {
            h += static_cast<char>(v & 0xFF);
            h += static_cast<char>(v >> 8);
        };
        le32(36 + data);
        h += "WAVEfmt ";
        le32(16);
        le16(1);
        le16(2);
        le32(44100);
        le32(44100 * 4);
        le16(4);
        le16(16);
        h += "data";
        le32(data);
        return h + std::string(data, '\0');
    }();
    return bytes;
}

// A window whose input is the info file <dir>/Movie_1.twk with VOB files 1 and 3 beside it.
struct InfoRun {
    FakePlatform p;
    MainForm f{p};
    fs::path dir = testenv::freshDir("driver");
    std::string d = dir.string();

    InfoRun()
    {
        fs::create_directories(fs::path(p.appFolder()) / "TMPGEnc");
        for (const char *v : {"Movie_1.vob", "Movie_3.vob", "Movie_10.vob"})
            write(dir / v, "vob");
        f.Text3.text = d + "/Movie_1.twk";
        f.Text2.text = d;
        f.Text1.text = " Film ";
        f.Chain.text = "VTS(01) PRG(1) 00:00:20.00 {20}";
        f.Combo4.text = "1. 0xBD 0x80 AC3 2ch 48kHz en";
        f.Combo1.text = "PAL";
        f.Combo2.text = "4:3 625 line (PAL)";
        f.deletetempfiles.checked = false;
        // Stand-ins that write what each tool is relied on to write.
        p.onProgram("dvd2avi", [this](const Command &) {
            write(w() + "/Riped.d2v", "d2v");
            return "progress: 50%\nprogress: 100%\n";
        });
        p.onProgram("besweet", [this](const Command &c) {
            write(c.args[6], c.args[6].ends_with(".wav") ? wav20() : "audio");
            return "";
        });
        p.onProgram("TMPGEnc", [this](const Command &) {
            write(dir / "Film.mpg", mpeg20());
            return "";
        });
    }

    // The run's work folder in the output folder (while the run goes on, or kept after it).
    std::string w() const
    {
        std::string found;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".tarnwick-work-", 0) == 0)
                found = e.path().string();
        return found;
    }

    // What steps two to five run on the info file's set (VOB files 1 and 3, not 10), the work
    // files in the run's work folder.
    std::vector<std::string> stepsTwoToFiveCommands() const
    {
        const std::string app = p.appFolder();
        const std::string t = w();
        return {
            app + "/dvd2avi/dvd2avi -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 -if=[" + d + "/Movie_1.vob," + d +
                "/Movie_3.vob] -of=[" + t + "/Riped] -exit",
            app + "/BeSweet/besweet -core( -input \"" + t + "/Riped.lst\" -substream 0x80 -output \"" + t +
                "/riped.wav\" -2ch ) -ssrc( --rate 44100 --normalize ) -ota( -d auto )",
            app + "/TMPGEnc/TMPGEnc /Batch /Close",
        };
    }
};

} // namespace

TEST(RunDriverTexts, CompletionMessages)
{
    EXPECT_EQ(CompletionMessage(OutputType::MpegFiles, "/w"),
              "Process Complete, Your new Mpeg File(s) are located in /w/\r\rNOTE:\r"
              "To burn to CD-R you will need to use a (S)VCD Template in your CD Burning Software.\r"
              "Usually your burning software asks you what kind of CD you want to make,\r"
              "eg Audio, Data CD, so just choose VCD or SVCD (depending on what you made)\r"
              "and then drag your MPEG File across.");
    EXPECT_EQ(CompletionMessage(OutputType::BinCueImage, ""),
              "Process Complete, Your new Bin/Cue Image(s) are located in /\r\rNOTE:\r"
              "To burn to CD-R you will need to select 'Burn From Image' or 'Open File'\r"
              "or something like that from the (usually) File menu in your CD Burning software\r"
              "and load in the CUE file. Then burn to CD-R.\r"
              "Make sure you burn as 'DISK-AT-ONCE (DAO)' and NOT 'TRACK-AT-ONCE (TAO)'.");
    EXPECT_EQ(CompletionMessage(OutputType::RipOnly, "/a b"),
              "Process Complete, Your new Vob File(s) are located in /a b/");
    // Any other text is no output type: RIP IT refuses it before the run (test_conversion_job).
    EXPECT_FALSE(ChoiceOf(OutputTypeChoices(), "only rip vob's"));
}

TEST(RunDriverTexts, ProgressLines)
{
    const std::pair<const char *, int> cases[] = {
        {"progress: 42%", 42},
        {"progress: 0%", 0},
        {"progress: 100%", 100},
        {"  progress: 7%  ", 7},
        {"progress: 101%", -1},
        {"progress: %", -1},
        {"progress: 4x%", -1},
        {"dvd2avi: 42% done", -1},
        {"#scan[seq1]: 6972/515928 ( 1%)", 1},
        {"#write[2/2]: 10/20 (50%)", 50},
        {"++ WARN: 50%", -1},
    };
    for (const auto &[line, pct] : cases)
        EXPECT_EQ(ProgressPercent(line), pct) << line;
}

TEST(RunDriver, RefusedBeforeTheWindowFreezesOrTheFolderIsCleaned)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "1. 0xBD 0x80 AC3 2ch 48kHz en"},
        {"   ", "1. 0xBD 0x80 AC3 2ch 48kHz en"},
        {" No DVD/VOB ", "1. 0xBD 0x80 AC3 2ch 48kHz en"},
        {"VTS(01) PRG(1) 00:00:20.00 {20}", ""},
        {"VTS(01) PRG(1) 00:00:20.00 {20}", " No Audio"},
        {"VTS(01) PRG(1) 00:00:20.00 {20}", "No DVD/VOB"},
    };
    for (const auto &[chain, audio] : cases) {
        FakePlatform p;
        MainForm f(p);
        const fs::path dir = testenv::freshDir("driver-refuse");
        write(dir / "riped_1.vob", "old");
        f.Text2.text = dir.string();
        f.Chain.text = chain;
        f.Combo4.text = audio;
        f.step1.visible = true; // as a run would have left it
        bool frozenSeen = false;
        p.onMessage = [&](const std::string &) { frozenSeen = !f.Chain.enabled; };
        const RunResult r = RunConversion(f);
        EXPECT_EQ(r.outcome, RunOutcome::Refused);
        EXPECT_EQ(p.messages,
                  (std::vector<std::string>{std::string(chain).find_first_not_of(' ') == std::string::npos ||
                                                    std::string(chain).find("No DVD") != std::string::npos
                                                ? kNoChainMessage
                                                : kNoAudioMessage}))
            << chain << "|" << audio;
        EXPECT_FALSE(frozenSeen);
        EXPECT_TRUE(p.commands.empty());
        EXPECT_TRUE(fs::exists(dir / "riped_1.vob"));
        EXPECT_FALSE(f.step1.visible); // the end of the run still follows
        EXPECT_TRUE(f.Command1.enabled);
    }
}

// The end of every run, a refused one included: vStrip's log goes, and every choice is left as
// the window's rules leave it for the output and encoding types (CD choices for the X types, a
// split for VCD and SVCD, bitrates for every type); an unknown type leaves the labels as they were.
TEST(RunDriver, EndOfRunRemovesTheLogAndLeavesTheChoicesAsTheRulesDo)
{
    struct Case {
        const char *type;
        const char *output;
        bool cd, rates, split, encoding;
    } cases[] = {
        {" VCD ", "Make MPEG Files", false, true, true, true},   {"XVCD", "Make MPEG Files", true, true, false, true},
        {"SVCD", "Make Bin/Cue Image", false, true, true, true}, {"XSVCD", "Make MPEG Files", true, true, false, true},
        {"XVCD", "Only Rip Vob's", false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.output);
        FakePlatform p;
        MainForm f(p);
        f.encodeing_type.text = c.type;
        f.Combo5.text = c.output;
        f.Chain.text = "No DVD/VOB";
        write(fs::path(p.scratchFolder()) / "VSTRIP_LOG.TXT", "log");
        for (Control *k : f.controls())
            k->enabled = !k->enabled; // anything but what the rules give
        EXPECT_EQ(RunConversion(f).outcome, RunOutcome::Refused);
        EXPECT_FALSE(fs::exists(fs::path(p.scratchFolder()) / "VSTRIP_LOG.TXT"));
        for (Control *k : {&f.txvcd_cd_type, &f.xvcd_cd_type, &f.txvcd_cd_ammount, &f.xvcd_cd_ammount})
            EXPECT_EQ(k->enabled, c.cd) << k->name;
        for (Control *k :
             {&f.txvcd_video_bitrate, &f.xvcd_video_bitrate, &f.txvcd_audio_bitrate, &f.xvcd_audio_bitrate})
            EXPECT_EQ(k->enabled, c.rates) << k->name;
        EXPECT_EQ(f.filesplit.enabled, c.split);
        EXPECT_EQ(f.tfile_split.enabled, c.split);
        for (Control *k : {&f.tencoding_quality, &f.Combo3, &f.tencodeing_type, &f.encodeing_type})
            EXPECT_EQ(k->enabled, c.encoding) << k->name;
        EXPECT_TRUE(f.Command1.enabled);
        EXPECT_EQ(f.Command1.text, "RIP IT");
    }
    // A type the rules do not know: the lists are usable again, their labels stay as they were.
    FakePlatform p;
    MainForm f(p);
    f.encodeing_type.text = "vcd";
    f.Chain.text = "No DVD/VOB";
    f.txvcd_cd_type.enabled = f.txvcd_video_bitrate.enabled = false;
    EXPECT_EQ(RunConversion(f).outcome, RunOutcome::Refused);
    EXPECT_TRUE(f.xvcd_cd_type.enabled && f.xvcd_cd_ammount.enabled && f.filesplit.enabled);
    EXPECT_FALSE(f.txvcd_cd_type.enabled || f.txvcd_video_bitrate.enabled);
}

TEST(RunDriver, InfoFileInputRunsStepsTwoToFiveOnItsSet)
{
    InfoRun run;
    std::vector<std::string> frozenAtEncoder;
    std::string commandOneAtEncoder;
    run.p.onProgram("TMPGEnc", [&](const Command &) {
        for (Control *c : FrozenControls(run.f))
            if (c->enabled)
                frozenAtEncoder.push_back(c->name);
        commandOneAtEncoder = run.f.Command1.text + (run.f.Command1.enabled ? " on" : " off");
        EXPECT_TRUE(run.f.Timer1.enabled);
        EXPECT_EQ(run.f.lastfilepath, run.d + "/Film.mpg");
        EXPECT_TRUE(run.f.step5.visible && !run.f.step5done.visible && run.f.step4done.visible);
        EXPECT_FALSE(run.f.step1.visible);
        write(run.dir / "Film.mpg", mpeg20());
        return "";
    });
    std::vector<std::string> events;
    RunEvents e;
    e.stepStarted = [&](RunStepKind step, const std::string &) { events.push_back(StepLabel(run.f, step).name); };
    e.stepDone = [&](RunStepKind step, const std::string &) {
        events.push_back(StepLabel(run.f, step).name + " DONE");
    };
    e.progress = [&](const std::string &tool, int pct) { events.push_back(tool + " " + std::to_string(pct)); };
    const RunResult r = RunConversion(run.f, e);
    ASSERT_EQ(r.outcome, RunOutcome::Completed) << (run.p.messages.empty() ? "" : run.p.messages[0]);
    const std::string &d = run.d;
    EXPECT_EQ(run.p.commandTexts(), run.stepsTwoToFiveCommands());
    EXPECT_EQ(read(run.w() + "/Riped.lst"), d + "/Movie_1.vob\r\n" + d + "/Movie_3.vob\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"Step2", "dvd2avi 50", "dvd2avi 100", "Step2 DONE", "step3",
                                                "step3 DONE", "step4", "step4 DONE", "step5", "step5 DONE"}));
    // Only Quit stays usable among them (during a run it asks whether to stop it); RIP IT reads
    // "Stop".
    EXPECT_EQ(frozenAtEncoder, (std::vector<std::string>{"Command4"}));
    EXPECT_EQ(commandOneAtEncoder, "Stop on");
    EXPECT_EQ(run.p.messages, (std::vector<std::string>{CompletionMessage(OutputType::MpegFiles, d)}));
    EXPECT_FALSE(run.f.Timer1.enabled);
    EXPECT_EQ(run.f.lastfilepath, "");
    EXPECT_EQ(run.p.powerOffRequests, 0);
}

TEST(RunDriver, AnEncoderThatLeavesAnEmptyFileStopsAtStepFive)
{
    InfoRun run;
    run.f.shutdownwhendone.checked = true;
    write(run.dir / "Film.mpg", "an older film"); // not this run's
    run.p.yesNoAnswers = {true};                  // replace it
    run.p.onProgram("TMPGEnc", [&](const Command &) {
        write(run.dir / "Film.mpg", "");
        return "progress: 3%\nTMPGEnc: job 1 failed: buffer underflow\n";
    });
    const RunResult r = RunConversion(run.f);
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(run.p.messages,
              (std::vector<std::string>{
                  "ERROR: Step 5: Encodeing Video With TMPGEnc stopped.\rTMPGEnc left no usable " + run.d +
                  "/Film.mpg.\rThe last words of TMPGEnc:\r    TMPGEnc: job 1 failed: buffer underflow"}));
    EXPECT_EQ(run.p.questions,
              (std::vector<std::string>{"These files exist:\r    " + run.d + "/Film.mpg\rReplace them?"}));
    EXPECT_FALSE(fs::exists(run.dir / "Film.mpg")); // the empty file it began is gone
    EXPECT_EQ(run.p.powerOffRequests, 0);
    EXPECT_FALSE(run.f.step5.visible);
    EXPECT_TRUE(run.f.Command1.enabled);
}

TEST(RunDriver, AnUnknownVideoFormatIsRefusedBeforeAnyTool)
{
    InfoRun run;
    run.f.Combo1.text = "pal";
    const RunResult r = RunConversion(run.f);
    EXPECT_EQ(r.outcome, RunOutcome::Refused);
    EXPECT_EQ(run.p.messages,
              std::vector<std::string>{"ERROR:\rVideo Format \"pal\" is not one of its choices: PAL or NTSC."});
    EXPECT_TRUE(run.p.commands.empty());
    EXPECT_FALSE(fs::exists(run.dir / "Riped.lst"));
}

TEST(RunDriver, DvdThatFitsIsAuthoredOneThatDoesNotIsReencodedAndNoneIsLeftTooBig)
{
    {
        InfoRun run;
        run.f.encodeing_type.text = "DVD";
        write(run.dir / "Movie_2.vob", "vob"); // the preparation reads every VOB file of the set
        run.p.onProgram("vstrip.bat", [&](const Command &) {
            write(run.w() + "/Riped.m2v", "m2v");
            return "";
        });
        run.p.onProgram("ifoedit.bat", [&](const Command &) {
            fs::create_directories(run.dir / "VIDEO_TS");
            write(run.dir / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
            return "";
        });
        const RunResult r = RunConversion(run.f);
        ASSERT_EQ(r.outcome, RunOutcome::Completed) << run.p.messages.at(0) << run.p.commandTexts().back();
        const auto texts = run.p.commandTexts();
        ASSERT_EQ(texts.size(), 4u);
        const std::string t = run.w();
        EXPECT_EQ(texts[2], run.p.appFolder() + "/vstrip.bat " + t + "/Riped.lst -!do" + t + "/Riped.m2v 0xE0");
        EXPECT_EQ(texts[3], run.p.appFolder() + "/ifoedit/ifoedit.bat -o " + run.d + "/ -c " + run.d +
                                "/CellTimes.txt " + t + "/Riped.m2v " + t + "/Riped.ac3");
        EXPECT_EQ(run.p.messages, (std::vector<std::string>{DvdCompletionMessage(run.d + "/VIDEO_TS")}));
    }
    {
        // A set of 5.1 GiB (sparse) does not fit: the picture is re-encoded (steps 4 and 5) at the
        // rate that fills the disc, then authored; "Make Bin/Cue Image" adds the disc image (step 6).
        InfoRun run;
        run.f.encodeing_type.text = "DVD";
        run.f.Combo5.text = "Make Bin/Cue Image";
        write(run.dir / "Movie_2.vob", "vob"); // the preparation reads every VOB file of the set
        fs::resize_file(run.dir / "Movie_3.vob", 4700LL * 1024 * 1024 + 512LL * 1024 * 1024);
        std::string batch;
        run.p.onProgram("TMPGEnc", [&](const Command &) {
            batch = read(run.p.scratchFolder() + "/CurrentBatch.tbe");
            write(run.w() + "/Riped.m2v", "m2v");
            return "";
        });
        run.p.onProgram("ifoedit.bat", [&](const Command &) {
            fs::create_directories(run.dir / "VIDEO_TS");
            write(run.dir / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
            return "";
        });
        run.p.onProgram("dvdimage.bat", [&](const Command &c) {
            write(c.args[1], "iso");
            return "";
        });
        std::vector<std::string> shown;
        RunEvents events;
        events.stepStarted = [&](RunStepKind, const std::string &name) { shown.push_back(name); };
        const RunResult r = RunConversion(run.f, events);
        ASSERT_EQ(r.outcome, RunOutcome::Completed) << run.p.messages.at(0);
        // A 20 s chain could take far more than a DVD's peak rate: it is held at 9000 kbit/s.
        EXPECT_EQ(run.f.xvcd_video_bitrate.text, "9000");
        const auto texts = run.p.commandTexts();
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[2], run.p.appFolder() + "/TMPGEnc/TMPGEnc /Batch /Close");
        const std::string t = run.w();
        EXPECT_EQ(texts[3], run.p.appFolder() + "/ifoedit/ifoedit.bat -o " + run.d + "/ -c " + run.d +
                                "/CellTimes.txt " + t + "/Riped.m2v " + t + "/Riped.ac3");
        EXPECT_EQ(texts[4], run.p.appFolder() + "/ifoedit/dvdimage.bat " + run.d + "/ " + run.d + "/Film.iso Film");
        EXPECT_NE(batch.find("JOB.MPEG.Video.VBR_AvgBitRate = 9000000\r\n"), std::string::npos) << batch;
        EXPECT_NE(batch.find("Job.OutputFileName = '" + t + "/Riped.m2v' \r\n"), std::string::npos) << batch;
        EXPECT_NE(batch.find("Video.AspectRatio = 8\r\n"), std::string::npos) << batch;
        EXPECT_EQ(shown, (std::vector<std::string>{
                             "Step 2: Frame Serving with DVD2AVI", "Step 3: Normalise and SRC with BeSweet",
                             "Step 4: Create a TMPGEnc .tbe File", "Step 5: Encodeing Video With TMPGEnc",
                             "Step 6: Creating the DVD Image File"}));
        EXPECT_EQ(run.p.messages,
                  (std::vector<std::string>{DvdCompletionMessage(run.d + "/VIDEO_TS", 9000, run.d + "/Film.iso")}));
    }
    {
        // An authored folder larger than the disc (here, a small one) is not passed off as a result.
        InfoRun run;
        run.f.encodeing_type.text = "DVD";
        write(run.dir / "Movie_2.vob", "vob");
        fs::resize_file(run.dir / "Movie_3.vob", 4700LL * 1024 * 1024 + 512LL * 1024 * 1024);
        run.p.onProgram("TMPGEnc", [&](const Command &) {
            write(run.w() + "/Riped.m2v", "m2v");
            return "";
        });
        run.p.onProgram("ifoedit.bat", [&](const Command &) {
            fs::create_directories(run.dir / "VIDEO_TS");
            write(run.dir / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
            write(run.dir / "VIDEO_TS" / "VTS_01_1.VOB", "vob");
            fs::resize_file(run.dir / "VIDEO_TS" / "VTS_01_1.VOB", kDvdDiscBytes);
            return "";
        });
        run.f.shutdownwhendone.checked = true;
        const RunResult r = RunConversion(run.f);
        EXPECT_EQ(r.outcome, RunOutcome::Failed);
        ASSERT_EQ(run.p.messages.size(), 1u);
        EXPECT_NE(run.p.messages[0].find("more than the 4697902848 a single-layer DVD leaves for it."),
                  std::string::npos)
            << run.p.messages[0];
        EXPECT_EQ(run.p.powerOffRequests, 0);
    }
}

// Stopping a run: Quit asks "Stop the conversion?"; Yes ends the step at once (its outputs and
// their temporary names go), no completion message, no power-off, the window as at the end of
// a run; No lets the run go on to its normal end.
TEST(RunDriver, QuitDuringARunAsksAndYesStopsIt)
{
    struct Case {
        bool answer;
        bool deleteTemp;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.answer ? "Yes" : "No") + (c.deleteTemp ? ", delete temp files" : ""));
        ClearStop();
        InfoRun run;
        run.f.shutdownwhendone.checked = true;
        run.f.deletetempfiles.checked = c.deleteTemp;
        run.p.yesNoAnswers = {c.answer};
        std::string titleDuring, barDuring;
        bool quitUsable = false;
        run.p.onProgram("TMPGEnc", [&](const Command &) {
            write(run.dir / "Film.mpg.part", "half a film");
            quitUsable = run.f.Command4.enabled;
            titleDuring = run.f.caption;
            barDuring = run.f.ProgressBar1.visible ? run.f.ProgressBar1.text : "hidden";
            Command4_Click(run.f);  // Quit, while the encoder runs
            if (!StopRequested()) { // the encoder goes on, and renames its stream when complete
                write(run.dir / "Film.mpg.part", mpeg20());
                fs::rename(run.dir / "Film.mpg.part", run.dir / "Film.mpg");
            }
            return "progress: 50%\n";
        });
        const RunResult r = RunConversion(run.f);
        EXPECT_EQ(run.p.questions, (std::vector<std::string>{"Stop the conversion?"}));
        EXPECT_TRUE(quitUsable);
        // The frame server and the audio are done; the encoder has not said anything yet.
        const double before = RunStepWeight(RunStepKind::FrameServer) + RunStepWeight(RunStepKind::Audio);
        const std::string percent =
            std::to_string(static_cast<int>(100 * before / (before + RunStepWeight(RunStepKind::Encode)))) + "%";
        EXPECT_EQ(titleDuring, percent + " - Tarnwick v1.15a");
        EXPECT_EQ(barDuring.rfind(percent + " of the run, about ", 0), 0u) << barDuring; // and the time left
        EXPECT_TRUE(run.f.visible); // Quit during a run never closes the window
        EXPECT_FALSE(fs::exists(run.dir / "Film.mpg.part"));
        if (c.answer) {
            EXPECT_EQ(r.outcome, RunOutcome::Stopped);
            EXPECT_FALSE(fs::exists(run.dir / "Film.mpg"));
            // The frame server's project and the audio stay unless Delete Temp Files is checked.
            const std::vector<std::string> kept =
                c.deleteTemp
                    ? std::vector<std::string>{}
                    : std::vector<std::string>{run.w() + "/Riped.d2v", run.w() + "/Riped.lst", run.w() + "/riped.wav"};
            EXPECT_EQ(r.kept, kept);
            EXPECT_EQ(run.p.messages, (std::vector<std::string>{StoppedMessage(kept)}));
            EXPECT_EQ(run.p.powerOffRequests, 0);
        } else {
            EXPECT_EQ(r.outcome, RunOutcome::Completed);
            EXPECT_EQ(run.p.messages, (std::vector<std::string>{CompletionMessage(OutputType::MpegFiles, run.d)}));
            EXPECT_EQ(run.p.powerOffRequests, 1);
        }
        // The window as at the end of any run.
        EXPECT_EQ(run.f.caption, "Tarnwick v1.15a");
        EXPECT_FALSE(run.f.ProgressBar1.visible);
        EXPECT_EQ(run.f.Label9.text, "Progress");
        EXPECT_FALSE(run.f.step5.visible);
        for (Control *k : {&run.f.Chain, &run.f.Text1, &run.f.Command1, &run.f.Command4, &run.f.Command6, &run.f.Combo5,
                           &run.f.filesplit, &run.f.Command7})
            EXPECT_TRUE(k->enabled) << k->name;
        EXPECT_FALSE(RunActive());
        ClearStop();
    }
    // Outside a run Quit closes the window as before, without a question.
    FakePlatform p;
    MainForm f(p);
    Command4_Click(f);
    EXPECT_TRUE(p.questions.empty());
    EXPECT_FALSE(f.visible);
}

TEST(RunDriverTexts, StoppedMessages)
{
    EXPECT_EQ(StoppedMessage({}), "Conversion stopped\rNo file of this run was kept.");
    EXPECT_EQ(StoppedMessage({"/w/Riped_1.twk", "/w/riped_1.vob"}),
              "Conversion stopped\rKept:\r    /w/Riped_1.twk\r    /w/riped_1.vob");
}

// Before anything runs, the files the run would replace are listed in one question; No
// leaves everything as it was and runs nothing.
TEST(RunDriver, ExistingOutputsAreAskedAboutOnce)
{
    InfoRun run;
    run.f.Combo5.text = "Make Bin/Cue Image";
    run.f.filesplit.text = "74min 650MB CD-R";
    run.f.Chain.text = "VTS(01) PRG(1) 01:40:00.00 {6000}"; // two discs: Film_1, Film_2
    write(run.dir / "Film_2.mpg", "older");
    write(run.dir / "FILM_DISC_1.cue", "older");
    run.p.yesNoAnswers = {false};
    const RunResult r = RunConversion(run.f);
    EXPECT_EQ(r.outcome, RunOutcome::Refused);
    EXPECT_EQ(run.p.questions, (std::vector<std::string>{"These files exist:\r    " + run.d + "/Film_2.mpg\r    " +
                                                         run.d + "/FILM_DISC_1.cue\rReplace them?"}));
    EXPECT_TRUE(run.p.commands.empty());
    EXPECT_TRUE(run.p.messages.empty());
    EXPECT_EQ(read(run.dir / "Film_2.mpg"), "older");
    EXPECT_TRUE(run.f.Command1.enabled);
}

// The run takes every choice from the job and shows itself only on its screen: the window the
// job was read from is left as it was, and the same job gives the same commands and message.
TEST(RunDriver, AJobRunsOnAScreenOfItsOwnWithoutTheWindow)
{
    InfoRun run;
    const JobBuild build = BuildWindowJob(run.f);
    // The window changes after the job is built: the run does not see it.
    run.f.Combo1.text = "NTSC";
    run.f.encodeing_type.text = "SVCD";
    run.f.Text1.text = "Other";
    run.f.Text2.text = "/nowhere";
    const std::string captionBefore = run.f.caption;

    testenv::RecordingScreen screen(run.p);
    const RunResult r = RunJob(run.p, screen, build, DiscScan{});
    ASSERT_EQ(r.outcome, RunOutcome::Completed) << (run.p.messages.empty() ? "" : run.p.messages[0]);
    const std::string &d = run.d;
    EXPECT_EQ(run.p.commandTexts(), run.stepsTwoToFiveCommands());
    EXPECT_EQ(screen.seen, (std::vector<std::string>{"freeze", "Step 2: Frame Serving with DVD2AVI", "DONE 1",
                                                     "Step 3: Normalise and SRC with BeSweet", "DONE 2",
                                                     "Step 4: Create a TMPGEnc .tbe File", "DONE 3",
                                                     "Step 5: Encodeing Video With TMPGEnc", "watch " + d + "/Film.mpg",
                                                     "unwatch", "DONE 4", "end"}));
    EXPECT_EQ(run.p.messages, (std::vector<std::string>{CompletionMessage(OutputType::MpegFiles, d)}));
    EXPECT_TRUE(fs::exists(run.dir / "Film.mpg"));
    // Nothing of the window moved.
    EXPECT_EQ(run.f.caption, captionBefore);
    EXPECT_FALSE(run.f.Step2.visible || run.f.step5done.visible || run.f.ProgressBar1.visible);
    EXPECT_FALSE(run.f.Timer1.enabled);
    EXPECT_TRUE(run.f.Chain.enabled);
}

// The rip's own messages (no disc, or a rip that left nothing) are the run's to show: they reach
// the user on the run's screen, and the run stops at the rip (without a disc: before it).
TEST(RunDriver, TheRipsMessagesAreShownOnTheRunsScreen)
{
    for (const bool discFound : {true, false}) {
        SCOPED_TRACE(discFound ? "a rip that leaves nothing" : "no disc");
        FakePlatform p;
        MainForm f(p);
        const fs::path dir = testenv::freshDir("driver-rip");
        const fs::path disc = dir / "disc";
        fs::create_directories(disc / "video_ts");
        fs::create_directories(dir / "work");
        write(disc / "video_ts" / "vts_01_0.ifo", "ifo");
        if (discFound)
            write(disc / "video_ts" / "vts_01_1.vob", "vob");
        p.driveList = {{disc.string() + "/", true}};
        f.Text2.text = (dir / "work").string();
        f.Chain.text = "VTS(01) PRG(1) 00:00:20.00 {20}";
        f.Combo4.text = "1. 0xBD 0x80 AC3 2ch 48kHz en";
        f.Combo1.text = "PAL";
        f.Combo2.text = "4:3 625 line (PAL)";
        p.onProgram("vStrip", [](const Command &) { return std::string("vStrip: cannot read the disc\n"); });
        FakePlatform shown; // the screen's desktop
        testenv::RecordingScreen screen(shown);
        const RunResult r = RunJob(p, screen, BuildWindowJob(f), DiscScan{});
        EXPECT_EQ(r.outcome, discFound ? RunOutcome::Failed : RunOutcome::Refused);
        ASSERT_EQ(shown.messages.size(), 1u);
        if (discFound)
            EXPECT_EQ(shown.messages[0].rfind(RipErrorMessage(p) + "\r\r", 0), 0u) << shown.messages[0];
        else
            EXPECT_EQ(shown.messages[0], "Could Not Find A DVD Disc");
        EXPECT_TRUE(p.messages.empty());
        // Without a disc the job is refused before the run starts; a rip that fails stops at step 1.
        EXPECT_EQ(screen.seen, discFound
                                   ? (std::vector<std::string>{"freeze", "Step 1: Ripping Files With vStrip", "end"})
                                   : std::vector<std::string>{"end"});
        fs::remove_all(dir);
    }
}
