// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion job of the window: its texts parsed once into typed values when RIP IT is
// pressed, and a text that is none of its box's choices refused before anything runs, naming
// the box and its choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/run_conversion.h"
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
    // Each Scanned makes its own fresh folder and the destructor deletes it, so a case's files
    // never reach the next; the refusal test relies on this when it counts exactly one entry left
    // in it.
    fs::path dir = testenv::freshDir("job");
    FakePlatform p;
    MainForm form{p};
    Scanned()
    {
        // A VIDEO_TS folder holding one VOB file makes the root look like a disc; the "disc is
        // gone" case points the root past it to get kNoDvdDiscMessage.
        fs::create_directories(dir / "disc" / "VIDEO_TS");
        std::ofstream(dir / "disc" / "VIDEO_TS" / "VTS_01_1.VOB") << "vob";
        // The root keeps its trailing slash, and the built job's discRoot is expected to keep it
        // too.
        form.discScan.root = (dir / "disc").string() + "/";
        form.Text3.text = "DVD-ROM DRIVE";
        form.Chain.items = {kLongest, kTrailer};
        form.Chain.text = kLongest;
        form.Combo4.items = {kAc3, kLpcm};
        form.Combo4.text = kAc3;
        form.Combo1.text = "PAL";
        form.Combo2.text = "16:9 625 line (PAL)";
        form.Text1.text = "FILM";
        // The folder is given with a trailing slash, but the job's folder is expected without it.
        form.Text2.text = dir.string() + "/";
        // Running the type's click handler fills the bitrate labels, which the builder requires to
        // be whole numbers above 0; the blank-bitrates case shows the refusal when one is empty.
        encodeing_type_Click(form); // the bitrates
    }
    ~Scanned() { fs::remove_all(dir); }
};

} // namespace

TEST(ConversionJob, TextsAreParsedOnceIntoTypedValues)
{
    Scanned s;
    s.form.Combo4.text = kLpcm;
    // The blanks around the type are accepted by the builder, which still reads XVCD; the video
    // and audio expectations hold either way, since XVCD and "any other text" both take 224 off
    // here with no ceiling reached.
    s.form.encodeing_type.text = " XVCD ";
    encodeing_type_Click(s.form);
    s.form.xvcd_cd_ammount.text = "2";
    // The amount's click handler runs after the change, as the window would, so the expected 1707
    // is worked from two discs.
    xvcd_cd_ammount_Click(s.form);
    s.form.Combo3.text = "Motion estimate search (fast)";
    s.form.Combo5.text = "Make Bin/Cue Image";
    // The name's surrounding blanks are trimmed, giving "Film".
    s.form.Text1.text = "  Film  ";
    const JobBuild b = BuildWindowJob(s.form);
    ASSERT_TRUE(b.ok()) << b.refusal;
    const ConversionJob &job = b.job;
    // kLongest gives this chain choice; it is the item the scan selected.
    EXPECT_EQ(job.chain, (ChainChoice{1, 1, 632000, 0}));
    EXPECT_EQ(job.audio.streamId, 0xA0);
    EXPECT_EQ(job.audio.codec, AudioCodec::LPCM);
    EXPECT_TRUE(job.audio.needsJoin());
    EXPECT_EQ(job.encoding, EncoderType::XVCD);
    EXPECT_EQ(job.cdCount, 2);
    EXPECT_EQ(job.cdSize, CdSize::Min74);
    // 2 x 762570 KB over 6320 s: 1931 kbit/s, 224 of them for the sound
    EXPECT_EQ(job.videoKbits, 1707);
    EXPECT_EQ(job.audioKbits, 224);
    EXPECT_EQ(job.format, VideoFormat::PAL);
    EXPECT_EQ(job.aspect, AspectRatio::Wide625);
    EXPECT_EQ(AspectRatioNumber(job.aspect), "3");
    EXPECT_EQ(job.quality, Quality::MotionEstimate);
    EXPECT_EQ(job.output, OutputType::BinCueImage);
    EXPECT_EQ(job.folder, s.dir.string());
    EXPECT_EQ(job.name, "Film");
    EXPECT_EQ(job.discRoot, (s.dir / "disc").string() + "/");
    EXPECT_TRUE(job.inputIsDisc());
    EXPECT_FALSE(job.ripOnly());

    // An info file is no disc: "Only Rip Vob's" converts its VOB files in full.
    s.form.Text3.text = " /rips/Riped_1.twk ";
    s.form.Combo5.text = "Only Rip Vob's";
    const ConversionJob info = BuildWindowJob(s.form).job;
    EXPECT_FALSE(info.inputIsDisc());
    EXPECT_EQ(info.infoFile, "/rips/Riped_1.twk");
    EXPECT_TRUE(info.discRoot.empty());
    EXPECT_FALSE(info.ripOnly());
}

// A text that is none of its box's choices is refused when RIP IT is pressed, naming the box
// and its choices; nothing runs and nothing is written. Boxes the run does not read (the
// encoding boxes of a disc's "Only Rip Vob's", the file split of the X types) are not judged.
TEST(ConversionJob, ATextThatIsNoChoiceIsRefusedNamingTheBoxAndItsChoices)
{
    struct R {
        const char *what;
        void (*spoil)(MainForm &);
        // Each case spoils one box of a freshly scanned window and gives the exact refusal text
        // expected, or "" when the job must still build.
        std::string refusal; // "" : the job is built
    };
    const R cases[] = {
        {"encoding type FOO", [](MainForm &f) { f.encodeing_type.text = "FOO"; },
         "ERROR:\rEncoding Type \"FOO\" is not one of its choices: VCD, XVCD, SVCD, XSVCD or DVD."},
        {"format pal", [](MainForm &f) { f.Combo1.text = "pal"; },
         "ERROR:\rVideo Format \"pal\" is not one of its choices: PAL or NTSC."},
        {"aspect 4:3 alone", [](MainForm &f) { f.Combo2.text = "4:3"; },
         "ERROR:\rAspect Ratio \"4:3\" is not one of its choices: 1:1 (VGA), 16:9 625 line (PAL), 16:9 525 line "
         "(NTSC), 4:3 625 line (PAL), 4:3 525 line (NTSC), 4:3 Display, 16:9 Display or 2.11:1 Display."},
        {"quality", [](MainForm &f) { f.Combo3.text = "Best"; },
         "ERROR:\rEncoding Quality \"Best\" is not one of its choices: Lowest Quality (Very Fast), Low Quality "
         "(fast), Normal, High Quality (Slow), Highest Quality (Very Slow) or Motion estimate search (fast)."},
        {"output type", [](MainForm &f) { f.Combo5.text = "Make ISO"; },
         "ERROR:\rOutput Type \"Make ISO\" is not one of its choices: Make MPEG Files, Make Bin/Cue Image or Only "
         "Rip Vob's."},
        {"file split", [](MainForm &f) { f.filesplit.text = "50min"; },
         "ERROR:\rFile Split \"50min\" is not one of its choices: No Split (1 File Output), 74min 650MB CD-R, 80min "
         "700MB CD-R or 99min 870MB CD-R."},
        {"CD amount of XVCD",
         [](MainForm &f) {
             f.encodeing_type.text = "XVCD";
             // Six is outside 1 to 5; the amount is judged only because the type is an X one.
             f.xvcd_cd_ammount.text = "6";
         },
         "ERROR:\rX(S)VCD CD Amount \"6\" is not one of its choices: 1, 2, 3, 4 or 5."},
        {"CD type of XSVCD",
         [](MainForm &f) {
             f.encodeing_type.text = "XSVCD";
             // The CD type is likewise judged only under an X type.
             f.xvcd_cd_type.text = "90min";
         },
         "ERROR:\rX(S)VCD CD Type \"90min\" is not one of its choices: 74min 650MB CD-R, 80min 700MB CD-R or "
         "99min 870MB CD-R."},
        {"a chain typed in that the scan did not list",
         [](MainForm &f) { f.Chain.text = "VTS(03) PRG(2) 00:50:00.00 {3000}"; },
         "ERROR:\rProgram Chain \"VTS(03) PRG(2) 00:50:00.00 {3000}\" is not one of its choices: the items of its "
         "list."},
        {"an audio track typed in", [](MainForm &f) { f.Combo4.text = "3. 0xC0 MPEG 2ch 48kHz fr"; },
         "ERROR:\rAudio Track \"3. 0xC0 MPEG 2ch 48kHz fr\" is not one of its choices: the items of its list."},
        {"blank bitrates of XVCD",
         [](MainForm &f) {
             f.encodeing_type.text = "XVCD";
             // Only the video label is blanked; the audio label keeps the 224 the scan computed,
             // which the refusal quotes.
             f.xvcd_video_bitrate.text = "";
         },
         "ERROR:\rThe video bitrate \"\" or the audio bitrate \"224\" is not a whole number above 0."},
        {"a typed DVD, blanks around it", [](MainForm &f) { f.encodeing_type.text = " DVD "; }, ""},
        {"a split that VCD does not read under XVCD",
         [](MainForm &f) {
             f.encodeing_type.text = "XVCD";
             // Under XVCD the split box is not read, so any text passes.
             f.filesplit.text = "anything";
         },
         ""},
        {"encoding boxes that a disc's rip does not read",
         [](MainForm &f) {
             f.Combo5.text = "Only Rip Vob's";
             f.encodeing_type.text = "FOO";
             // A disc's "Only Rip Vob's" reads neither the encoding type nor the quality, so both
             // bad texts pass.
             f.Combo3.text = "Best";
         },
         ""},
    };
    for (const R &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window per case keeps one spoil from leaking into the next.
        Scanned s;
        c.spoil(s.form);
        const JobBuild b = BuildWindowJob(s.form);
        EXPECT_EQ(b.refusal, c.refusal);
        // Cases that build have nothing more to check.
        if (c.refusal.empty())
            continue;
        // RIP IT shows the refusal and runs nothing.
        EXPECT_EQ(RunConversion(s.form).outcome, RunOutcome::Refused);
        // The refusal is shown once, with the builder's exact text, and no command is started.
        EXPECT_EQ(s.p.messages, std::vector<std::string>{c.refusal});
        EXPECT_TRUE(s.p.commands.empty());
        // The only entry left in the folder is the disc, so nothing was written.
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1); // the disc
    }
}

// The run's own refusals are also returned by the builder as text, without showing any message;
// showing is left to the run.
TEST(ConversionJob, RefusalsOfTheRunComeBackFromTheBuilder)
{
    struct R {
        const char *what;
        void (*spoil)(MainForm &);
        std::string refusal;
    };
    const R cases[] = {
        {"no chain", [](MainForm &f) { f.Chain.text = "No DVD/VOB"; }, kNoChainMessage},
        {"an empty chain", [](MainForm &f) { f.Chain.text = "  "; }, kNoChainMessage},
        {"no chain before no audio",
         [](MainForm &f) {
             f.Chain.text = "";
             // With both chain and audio missing, the chain refusal is given first, so the chain
             // is checked before the audio.
             f.Combo4.text = "No Audio";
         },
         kNoChainMessage},
        {"no audio", [](MainForm &f) { f.Combo4.text = "No Audio"; }, kNoAudioMessage},
        {"a folder that is gone", [](MainForm &f) { f.Text2.text = "/nowhere/at/all"; },
         "ERROR:\rThe output folder \"/nowhere/at/all\" does not exist.\rChoose another one with the \"..\" button."},
        {"a name that is a path", [](MainForm &f) { f.Text1.text = "../Film"; }, kFileNameRefused},
        {"a blank name", [](MainForm &f) { f.Text1.text = "   "; }, kFileNameRefused},
        {"the disc is gone", [](MainForm &f) { f.discScan.root += "gone/"; }, kNoDvdDiscMessage},
    };
    for (const R &c : cases) {
        Scanned s;
        c.spoil(s.form);
        const JobBuild b = BuildWindowJob(s.form);
        EXPECT_FALSE(b.ok()) << c.what;
        EXPECT_EQ(b.refusal, c.refusal) << c.what;
        // The platform records no message, because the builder only returns its refusal.
        EXPECT_TRUE(s.p.messages.empty()) << c.what << ": the builder shows nothing";
    }
}
