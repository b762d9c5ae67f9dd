// The conversion job: the window's choices and the command line's options give the same job,
// and a job that cannot run comes back from the builder with the run's refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/bitrate_labels.h"
#include "app/handlers.h"
#include "app/job_choices.h"
#include "app/main_form.h"
#include "app/window_job.h"
#include "run/file_name.h"
#include "run/run_messages.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

const std::string kLongest = "VTS(01) PRG(1) 01:45:20.00 {6320}";
const std::string kTrailer = "VTS(02) PRG(1) 00:02:00.00 {120}";
const std::string kAc3 = "1. 0xBD 0x80 AC3 6ch 48kHz en";
const std::string kLpcm = "2. 0xBD 0xA0 LPCM 2ch 48kHz de";

// The window as a scan of a two-chain disc leaves it, with its output folder.
struct Scanned {
    fs::path dir = testenv::freshDir("job");
    FakePlatform p;
    MainForm form{p};
    Scanned()
    {
        form.Text3.text = "DVD-ROM DRIVE";
        form.Chain.items = {kLongest, kTrailer};
        form.Chain.text = kLongest;
        form.Combo4.items = {kAc3, kLpcm};
        form.Combo4.text = kAc3;
        form.Combo1.text = "PAL";
        form.Combo2.text = "16:9 625 line (PAL)";
        form.Text1.text = "FILM";
        form.Text2.text = dir.string() + "/";
        UpdateBitrates(form);
    }
    ~Scanned() { fs::remove_all(dir); }
};

// What a user does in the window for each choice: picks it from its list (the list's click
// handler runs), types it (the name's check runs when the focus leaves), ticks a box.
void chooseInWindow(MainForm &f, const JobChoices &c)
{
    auto pick = [&f](Control &box, const std::optional<std::string> &text, void (*click)(MainForm &)) {
        if (!text)
            return;
        box.text = *text;
        if (click)
            click(f);
    };
    pick(f.Chain, c.chain, nullptr); // typed: a chain that is not in the list is not read
    pick(f.Combo4, c.audio, nullptr);
    pick(f.Combo1, c.format, nullptr);
    pick(f.Combo2, c.aspect, nullptr);
    pick(f.Combo3, c.quality, nullptr);
    pick(f.encodeing_type, c.encoding, encodeing_type_Click);
    pick(f.xvcd_cd_type, c.cdType, xvcd_cd_type_Click);
    pick(f.xvcd_cd_ammount, c.cdAmount, xvcd_cd_ammount_Click);
    pick(f.filesplit, c.split, nullptr);
    pick(f.Text2, c.folder, nullptr);
    if (c.name) {
        const std::string before = f.Text1.text;
        f.Text1.text = *c.name;
        Text1_Validate(f, before);
    }
    pick(f.Combo5, c.output, Combo5_Click);
    f.deletetempfiles.checked = !c.keepTemp;
}

struct Case {
    const char *what;
    JobChoices choices;
};

} // namespace

TEST(ConversionJob, WindowAndOptionsGiveTheSameJob)
{
    auto choices = [](auto set) {
        JobChoices c;
        set(c);
        return c;
    };
    const Case cases[] = {
        {"nothing chosen", {}},
        {"XVCD on two 80-minute CDs", choices([](JobChoices &c) {
             c.encoding = "XVCD";
             c.cdType = "80min 700MB CD-R";
             c.cdAmount = "2";
         })},
        {"SVCD image split for 74-minute CDs, high quality, a name with .mpg", choices([](JobChoices &c) {
             c.quality = "High Quality (Slow)";
             c.encoding = "SVCD";
             c.split = "74min 650MB CD-R";
             c.name = " clip.mpg ";
             c.output = "Make Bin/Cue Image";
         })},
        {"DVD, VOB files only, temporary files kept", choices([](JobChoices &c) {
             c.encoding = "DVD";
             c.output = "Only Rip Vob's";
             c.keepTemp = true;
         })},
        {"a typed chain with XVCD: the rates follow the typed chain", choices([](JobChoices &c) {
             c.chain = "VTS(03) PRG(2) 00:50:00.00 {3000}";
             c.audio = kLpcm;
             c.encoding = "XVCD";
         })},
        {"a typed chain alone: the rates stay those of the scan", choices([](JobChoices &c) {
             c.chain = "VTS(03) PRG(2) 00:50:00.00 {3000}";
             c.format = "NTSC";
             c.aspect = "4:3 525 line (NTSC)";
         })},
    };
    for (const Case &c : cases) {
        Scanned window, options;
        JobChoices chosen = c.choices;
        chosen.folder = window.dir.string();
        chooseInWindow(window.form, chosen);
        const JobBuild fromWindow = BuildWindowJob(window.form);

        chosen.folder = options.dir.string();
        const JobBuild fromOptions =
            BuildConversionJob(options.p, ChosenJobTexts(WindowJobTexts(options.form), chosen));

        ASSERT_TRUE(fromWindow.ok()) << c.what << ": " << fromWindow.refusal;
        ASSERT_TRUE(fromOptions.ok()) << c.what << ": " << fromOptions.refusal;
        ConversionJob expected = fromWindow.job;
        // Only the folders differ: each side has its own.
        expected.folderText = fromOptions.job.folderText;
        expected.workFolder = fromOptions.job.workFolder;
        EXPECT_EQ(fromOptions.job, expected) << c.what;
        EXPECT_TRUE(window.p.messages.empty()) << c.what;
    }
}

TEST(ConversionJob, TextsAreParsedOnceIntoTypedValues)
{
    Scanned s;
    s.form.Combo4.text = kLpcm;
    s.form.encodeing_type.text = " XVCD ";
    s.form.Combo3.text = "Motion estimate search (fast)";
    s.form.Combo5.text = "Make Bin/Cue Image";
    s.form.Text1.text = "  Film  ";
    const ConversionJob job = BuildWindowJob(s.form).job;
    EXPECT_EQ(job.chain.entry, kLongest);
    EXPECT_EQ(job.chain.titleSet, "01");
    EXPECT_EQ(job.chain.number, "1");
    EXPECT_EQ(job.chain.seconds, 6320);
    EXPECT_EQ(job.audio.streamId, "0xA0");
    EXPECT_TRUE(job.audio.lpcm);
    EXPECT_TRUE(job.audio.needsJoin());
    EXPECT_EQ(job.encoding, EncoderType::XVCD);
    EXPECT_EQ(job.encodingText, "XVCD");
    EXPECT_EQ(job.format, VideoFormat::PAL);
    EXPECT_EQ(job.aspectRatio, "3");
    EXPECT_EQ(job.quality, Quality::MotionEstimate);
    EXPECT_EQ(job.output, OutputType::BinCueImage);
    EXPECT_EQ(job.workFolder, s.dir.string());
    EXPECT_EQ(job.name, "Film");
    EXPECT_EQ(job.nameText, "  Film  ");
    EXPECT_TRUE(job.inputIsDisc);
    EXPECT_FALSE(job.ripOnly());

    // An info file is no disc: "Only Rip Vob's" converts its VOB files in full.
    s.form.Text3.text = " /rips/Riped_1.twk ";
    s.form.Combo5.text = "Only Rip Vob's";
    const ConversionJob info = BuildWindowJob(s.form).job;
    EXPECT_FALSE(info.inputIsDisc);
    EXPECT_EQ(info.infoFile, "/rips/Riped_1.twk");
    EXPECT_FALSE(info.ripOnly());

    // Texts that name nothing the run knows stay as they are, for the messages that quote them.
    s.form.encodeing_type.text = "MPEG-4";
    s.form.Combo1.text = "SECAM";
    const ConversionJob odd = BuildWindowJob(s.form).job;
    EXPECT_EQ(odd.encoding, std::nullopt);
    EXPECT_EQ(odd.encodingText, "MPEG-4");
    EXPECT_EQ(odd.format, VideoFormat::Other);
    EXPECT_EQ(odd.formatText, "SECAM");
}

TEST(ConversionJob, RefusalsComeBackFromTheBuilderWithTheRunsMessages)
{
    struct R {
        const char *what;
        void (*spoil)(JobTexts &);
        std::string refusal;
    };
    const R cases[] = {
        {"no chain", [](JobTexts &t) { t.chain = "No DVD/VOB"; }, kNoChainMessage},
        {"an empty chain", [](JobTexts &t) { t.chain = "  "; }, kNoChainMessage},
        {"no chain before no audio",
         [](JobTexts &t) {
             t.chain = "";
             t.audio = "No Audio";
         },
         kNoChainMessage},
        {"no audio", [](JobTexts &t) { t.audio = "No Audio"; }, kNoAudioMessage},
        {"a folder that is gone", [](JobTexts &t) { t.folder = "/nowhere/at/all"; },
         "ERROR:\rThe output folder \"/nowhere/at/all\" does not exist.\rChoose another one with the \"..\" button."},
        {"a name that is a path", [](JobTexts &t) { t.name = "../Film"; }, kFileNameRefused},
        {"a blank name", [](JobTexts &t) { t.name = "   "; }, kFileNameRefused},
    };
    for (const R &c : cases) {
        Scanned s;
        JobTexts texts = WindowJobTexts(s.form);
        c.spoil(texts);
        const JobBuild b = BuildConversionJob(s.p, texts);
        EXPECT_FALSE(b.ok()) << c.what;
        EXPECT_EQ(b.refusal, c.refusal) << c.what;
        EXPECT_TRUE(s.p.messages.empty()) << c.what << ": the builder shows nothing";
    }
    // The command line's name goes through the same check.
    Scanned s;
    JobChoices bad;
    bad.name = "a/b.mpg";
    EXPECT_EQ(BuildConversionJob(s.p, ChosenJobTexts(WindowJobTexts(s.form), bad)).refusal, kFileNameRefused);
}
