// SPDX-License-Identifier: GPL-3.0-or-later
// The job of `tarnwick-cli convert`: the same choices made in the window and given as options
// give equal jobs, over the same scan of a two-chain disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/window_job.h"
#include "cli/convert_job.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// The film has two audio tracks, AC3 and LPCM, and a PAL 16:9 picture; the trailer has one MPEG
// track and an NTSC 4:3 picture. The "chain as trailer" case and the second-audio case depend on
// these differences.
const char *kFilmDescription = "Video:\n  PAL 16:9\nAudio:\n  0:0xBD 0x80 AC3 6ch 48kHz en\n"
                               "  1:0xBD 0xA1 LPCM 2ch 48kHz de\nSubPicture:\n";
const char *kTrailerDescription = "Video:\n  NTSC 4:3\nAudio:\n  0:0xC0 MPEG 2ch 48kHz en\nSubPicture:\n";

// A disc folder with two title sets, its scan (both chains described, as vStrip describes them),
// and an output folder.
struct Disc {
    // Initialised before the constructor body runs, so the body can create files below it; the
    // destructor removes the whole folder, so each Disc leaves nothing behind.
    fs::path dir = testenv::freshDir("cli-job");
    DiscScan scan;
    Disc()
    {
        // Two title sets, each with an IFO and one VOB; the folder creation runs again for each
        // file but has no effect after the first.
        for (const char *f : {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_0.IFO", "VTS_02_1.VOB"}) {
            fs::create_directories(dir / "disc" / "VIDEO_TS");
            std::ofstream(dir / "disc" / "VIDEO_TS" / f) << "x";
        }
        fs::create_directories(dir / "out");
        // The root ends in a separator, and chain 0 is chosen, matching the first entry the Window
        // shows.
        scan.root = (dir / "disc").string() + "/";
        scan.label = "FILM";
        scan.chains = {chain(1, 632000, 4, kFilmDescription), chain(2, 12000, 1, kTrailerDescription)};
        scan.chosen = 0;
    }
    ~Disc() { fs::remove_all(dir); }
    // Chain 1 of a title set, as the listing and vStrip's description give it.
    static ScannedChain chain(int titleSet, long long length, int programs, const char *description)
    {
        ScannedChain c;
        c.titleSet = titleSet;
        c.number = 1;
        c.length = length;
        // Cells and programs are both set to the program count before the description fills in the
        // audio and video fields.
        c.cells = c.programs = programs;
        ReadChainDescription(lines(description), c);
        return c;
    }
    static std::vector<std::string> lines(const std::string &text)
    {
        std::vector<std::string> l;
        // Splits at each '\n'; both descriptions end with one, so no empty last line is produced.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            l.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return l;
    }
};

// The window as the scan of the disc leaves it: the disc in a drive, vStrip describing a chain
// that is picked.
struct Window {
    // p is declared before f, so the platform exists when f is constructed from it.
    FakePlatform p;
    MainForm f{p};
    explicit Window(const Disc &d)
    {
        p.driveList = {{d.scan.root, true}};
        // The fake vStrip gives the trailer's description only when the last argument is "-p1" and
        // the first names a VTS_02 file; every other call gets the film's description.
        p.onProgram("vStrip", [](const Command &c) {
            return std::string(c.args.back() == "-p1" && c.args[0].find("VTS_02") != std::string::npos
                                   ? kTrailerDescription
                                   : kFilmDescription);
        });
        // Fills the boxes as a scan of this disc would: one list entry per chain, the first
        // chain's audio tracks, its PAL picture, and the disc label as the name.
        f.discScan = d.scan;
        for (const auto &c : d.scan.chains)
            f.Chain.items.push_back(ChainEntry(c));
        f.Chain.text = f.Chain.items[0];
        f.Combo4.items = AudioEntries(d.scan.chains[0]);
        f.Combo4.text = f.Combo4.items[0];
        f.Combo1.text = "PAL";
        f.Combo2.text = "16:9 625 line (PAL)";
        f.Text1.text = d.scan.label;
        f.Text2.text = (d.dir / "out").string();
        // Runs the type's click handler so the boxes that depend on the encoding type are set as
        // after a real pick.
        encodeing_type_Click(f);
    }
};

// what labels the case in failure output; inWindow makes the choices through the window's boxes
// and handlers, and asOptions makes the same choices as CLI options.
struct Case {
    const char *what;
    std::function<void(MainForm &)> inWindow;
    std::function<void(cli::ConvertOptions &)> asOptions;
};

} // namespace

TEST(ConvertJob, WindowAndOptionsGiveTheSameJob)
{
    const Case cases[] = {
        {"nothing chosen", [](MainForm &) {}, [](cli::ConvertOptions &) {}},
        {"XVCD on two 80-minute CDs",
         [](MainForm &f) {
             // Each box change is followed by its click handler so that the window's dependent
             // rules run, while the CLI side only names the values.
             f.encodeing_type.text = "XVCD";
             encodeing_type_Click(f);
             f.xvcd_cd_type.text = "80min 700MB CD-R";
             xvcd_cd_type_Click(f);
             f.xvcd_cd_ammount.text = "2";
             xvcd_cd_ammount_Click(f);
         },
         [](cli::ConvertOptions &o) {
             o.type = "XVCD";
             o.cdType = "80min 700MB CD-R";
             o.cdAmount = "2";
         }},
        {"SVCD image split for 74-minute CDs, high quality, a name with .mpg",
         [](MainForm &f) {
             f.Combo3.text = "High Quality (Slow)";
             f.encodeing_type.text = "SVCD";
             encodeing_type_Click(f);
             f.filesplit.text = "74min 650MB CD-R";
             // Text1_Validate is given the name before the edit; the CLI gets the same untrimmed "
             // clip.mpg ", so both front ends must treat blanks and the .mpg ending alike.
             const std::string before = f.Text1.text;
             f.Text1.text = " clip.mpg ";
             Text1_Validate(f, before);
             f.Combo5.text = "Make Bin/Cue Image";
             Combo5_Click(f);
         },
         [](cli::ConvertOptions &o) {
             o.quality = "High Quality (Slow)";
             o.type = "SVCD";
             o.split = "74min 650MB CD-R";
             o.name = " clip.mpg ";
             o.output = "Make Bin/Cue Image";
         }},
        {"DVD typed, VOB files only, temporary files kept",
         [](MainForm &f) {
             // The encoding type is typed with no click handler, and the options say "DVD" too.
             f.encodeing_type.text = "DVD";
             f.Combo5.text = "Only Rip Vob's";
             Combo5_Click(f);
             // An unchecked delete-temp box corresponds to keepTemp = true.
             f.deletetempfiles.checked = false;
         },
         [](cli::ConvertOptions &o) {
             o.type = "DVD";
             o.output = "Only Rip Vob's";
             o.keepTemp = true;
         }},
        {"the trailer picked, with its MPEG audio, as XVCD",
         [](MainForm &f) {
             // List index 1 in the window corresponds to chain "2" on the CLI, so the option
             // number counts from one; the same holds for audio track "2" against items[1].
             f.Chain.text = f.Chain.items[1];
             Chain_Click(f);
             f.encodeing_type.text = "XVCD";
             encodeing_type_Click(f);
         },
         [](cli::ConvertOptions &o) {
             o.chain = "2";
             o.type = "XVCD";
         }},
        {"the second audio track, another format and aspect",
         [](MainForm &f) {
             f.Combo4.text = f.Combo4.items[1];
             f.Combo1.text = "NTSC";
             f.Combo2.text = "4:3 525 line (NTSC)";
         },
         [](cli::ConvertOptions &o) {
             o.audio = "2";
             o.format = "NTSC";
             o.aspect = "4:3 525 line (NTSC)";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Disc and Window for each case, so no case sees another's files or box changes.
        Disc d;
        Window w(d);
        c.inWindow(w.f);
        const JobBuild fromWindow = BuildWindowJob(w.f);
        ASSERT_TRUE(fromWindow.ok()) << fromWindow.refusal;

        // A platform of its own records only what the CLI build runs, so the check below can show
        // that it started no program.
        FakePlatform p;
        cli::ConvertOptions o;
        c.asOptions(o);
        cli::ConvertInput in;
        in.scan = d.scan;
        in.folder = (d.dir / "out").string();
        const cli::CliJob fromOptions = cli::BuildCliJob(p, o, in);
        ASSERT_TRUE(fromOptions.usageError.empty()) << fromOptions.usageError;
        ASSERT_TRUE(fromOptions.build.ok()) << fromOptions.build.refusal;
        EXPECT_EQ(fromOptions.build.job, fromWindow.job);
        EXPECT_TRUE(p.commands.empty()); // the scan had described both chains
    }
}

// An info file's five lines are the input: both front ends read them the same way, and a line
// that is none of its box's choices is refused by both.
TEST(ConvertJob, AnInfoFileGivesTheSameJobAndTheSameRefusal)
{
    Disc d;
    const std::string info = (d.dir / "out" / "Film_1.twk").string();
    // "NTSC" is one of the format choices; "pal" differs from "PAL" only in case and must be
    // refused by both front ends.
    for (const char *format : {"NTSC", "pal"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> lines = {"VTS(01) PRG(1) 00:00:20.00 {20}", format, "4:3 525 line (NTSC)",
                                                "1. 0xC0 MPEG 2ch 48kHz de", "Film"};
        Window w(d);
        // The scan and both lists are emptied so that the window holds only the five typed lines,
        // as after an info file is read.
        w.f.discScan = {};
        w.f.Text3.text = info;
        w.f.Chain.items.clear();
        w.f.Chain.text = lines[0];
        w.f.Combo1.text = lines[1];
        w.f.Combo2.text = lines[2];
        w.f.Combo4.items.clear();
        w.f.Combo4.text = lines[3];
        w.f.Text1.text = lines[4];
        const JobBuild fromWindow = BuildWindowJob(w.f);

        FakePlatform p;
        cli::ConvertInput in;
        in.infoFile = info;
        in.infoLines = lines;
        in.folder = (d.dir / "out").string();
        const cli::CliJob fromOptions = cli::BuildCliJob(p, {}, in);
        // The refusal text must be equal on both sides, and when it is empty the jobs must be
        // equal too. The refusal for "pal" ends after the choices, without the "Pick one from the
        // list." line that the RIP IT refusal adds.
        EXPECT_EQ(fromOptions.build.refusal, fromWindow.refusal);
        if (fromWindow.ok())
            EXPECT_EQ(fromOptions.build.job, fromWindow.job);
        else
            EXPECT_EQ(fromWindow.refusal, "ERROR:\rVideo Format \"pal\" is not one of its choices: PAL or NTSC.");
    }
}
