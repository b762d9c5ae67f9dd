// SPDX-License-Identifier: GPL-3.0-or-later
// The chain scan and the chain details on the fake platform, with canned vStrip output.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/scan_controller.h"
#include "scan/chain_details.h"
#include "scan/chain_scan.h"
#include "scan/disc_scan.h"
#include "scan/drive_detect.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using tw::FakePlatform;
using tw::MainForm;

// Creates the parent folders and an empty file; only the file's presence matters to the drive
// checks here.
void touch(const fs::path &p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "";
}

// A disc folder whose VIDEO_TS holds the IFO and VOB files of the given title sets.
fs::path makeDisc(const fs::path &root, const std::vector<int> &titleSets, const std::string &videoTs = "VIDEO_TS")
{
    // For each title set, writes an empty IFO and first VOB file; title set 5 gives VTS_05_0.IFO
    // and VTS_05_1.VOB. `videoTs` lets a test use another letter case of the folder name.
    for (int ts : titleSets) {
        char n[32];
        std::snprintf(n, sizeof n, "VTS_%02d_0.IFO", ts);
        touch(root / videoTs / n);
        std::snprintf(n, sizeof n, "VTS_%02d_1.VOB", ts);
        touch(root / videoTs / n);
    }
    return root;
}

// A canned vStrip listing: the chain lines sit between "Program Chain(s):" and "Scanning program
// chain 1", the stretch ChainsFromListing reads (see ChainListingLines).
std::string listing(const std::vector<std::string> &chainLines)
{
    std::string s = "vStrip (Tarnwick) - x\nProgram Chain(s):\n";
    for (const auto &l : chainLines)
        s += l + "\n";
    return s + "Scanning program chain 1\n";
}

// One PAL 16:9 chain with an AC3 stream 0x80 and an MPEG stream 0xC0, which the form lists as "1."
// and "2.".
const char *kPalDescription =
    "Program Chain(s):\n  1. Length: 00:00:20.00 Cells: 4 Programs: 4\nScanning program chain 1\n"
    "Video:\n  PAL 16:9 720x576 25fps\nAudio:\n  0:0xBD 0x80 AC3 2ch 48kHz en\n  1:0xC0 MPEG 2ch 48kHz de\n"
    "SubPicture:\n";

// The fake disc scan: a window on a fake platform with one disc drive, answering vStrip's
// chain listing per title set and its description per chain.
class Scan : public ::testing::Test {
protected:
    // A fresh disc with title sets 1, 2 and 5 is the only drive; it is optical and carries the
    // label DISC_ONE. Every vStrip run is answered from the two maps below, keyed by the IFO
    // file's name. A key that is absent gives empty output.
    void SetUp() override
    {
        dir = testenv::freshDir("scanlogic");
        disc = makeDisc(dir / "Disc One", {1, 2, 5});
        fake.driveList = {{disc.string() + "/", true}};
        fake.labels[disc.string() + "/"] = "DISC_ONE";
        fake.onProgram("vStrip", [this](const tw::Command &c) {
            // Both flags are ANDed over every run, so one run that sees the Scan box hidden, or
            // Chain or filesplit enabled, leaves the flag false.
            scanVisibleDuringRuns = scanVisibleDuringRuns && form.Scan.visible;
            lockedDuringRuns = lockedDuringRuns && !form.Chain.enabled && !form.filesplit.enabled;
            const std::string ifo = fs::path(c.args.at(0)).filename().string();
            // Two arguments is a listing run. A description run's third argument, such as "-p12",
            // is appended to the IFO name to make the key.
            if (c.args.size() == 2)
                return listings.count(ifo) ? listings[ifo] : std::string();
            return descriptions.count(ifo + c.args.at(2)) ? descriptions[ifo + c.args.at(2)] : std::string();
        });
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string ifoPath(const std::string &name) { return (disc / "VIDEO_TS" / name).string(); }
    // The vStrip path the expected command lines must start with: the fake application folder plus
    // "/vStrip".
    std::string vstrip() { return fake.appFolderValue + "/vStrip"; }

    FakePlatform fake;
    // Built after `fake`, which it takes, because members are constructed in declaration order and
    // `fake` is declared first.
    MainForm form{fake};
    fs::path dir, disc;
    std::map<std::string, std::string> listings;     // IFO file name -> listing
    std::map<std::string, std::string> descriptions; // IFO file name + "-pN" -> description
    // Starts true and is cleared by any vStrip run that sees the opposite.
    bool scanVisibleDuringRuns = true;
    bool lockedDuringRuns = true;
};

TEST_F(Scan, ListsEveryTitleSetChoosesTheLongestAndReadsItsDetails)
{
    listings["VTS_01_0.IFO"] =
        listing({"  1. Length: 00:00:20.00 Cells: 4 Programs: 4", "  2. Length: 00:00:08.50 Cells: 1 Programs: 1"});
    // A zero-length chain is listed but never chosen.
    listings["VTS_02_0.IFO"] = listing({"  1. Length: 00:00:00.00 Cells: 1 Programs: 1"});
    // Chain 12 becomes PRG(12), and 01:02:03.05 becomes {3723.05}, from 3600 + 120 + 3 + 0.05.
    listings["VTS_05_0.IFO"] = listing({"  12. Length: 01:02:03.05 Cells: 9 Programs: 9"});
    descriptions["VTS_05_0.IFO-p12"] = kPalDescription;
    // An info file path shown before the scan must give way to "DVD-ROM DRIVE" once a disc in a
    // drive is scanned.
    form.Text3.text = "/somewhere/Movie_1.twk";

    EXPECT_EQ(tw::ScanDvdButton(form), 1);

    const std::string s = fake.scratchValue;
    // One listing per title set in ascending order, each into tempNN.txt, then the longest chain
    // described with -p12 into temp.txt.
    const std::vector<std::string> expected = {
        vstrip() + " " + ifoPath("VTS_01_0.IFO") + " -i" + ifoPath("VTS_01_0.IFO") + " >" + s + "/temp01.txt",
        vstrip() + " " + ifoPath("VTS_02_0.IFO") + " -i" + ifoPath("VTS_02_0.IFO") + " >" + s + "/temp02.txt",
        vstrip() + " " + ifoPath("VTS_05_0.IFO") + " -i" + ifoPath("VTS_05_0.IFO") + " >" + s + "/temp05.txt",
        vstrip() + " " + ifoPath("VTS_05_0.IFO") + " -i" + ifoPath("VTS_05_0.IFO") + " -p12 >" + s + "/temp.txt",
    };
    EXPECT_EQ(fake.commandTexts(), expected);
    EXPECT_EQ(form.Chain.items,
              (std::vector<std::string>{"VTS(01) PRG(1) 00:00:20.00 {20}", "VTS(01) PRG(2) 00:00:08.50 {8.5}",
                                        "VTS(02) PRG(1) 00:00:00.00 {0}", "VTS(05) PRG(12) 01:02:03.05 {3723.05}"}));
    EXPECT_EQ(form.Chain.text, "VTS(05) PRG(12) 01:02:03.05 {3723.05}");
    EXPECT_EQ(form.Combo4.items,
              (std::vector<std::string>{"1. 0xBD 0x80 AC3 2ch 48kHz en", "2. 0xC0 MPEG 2ch 48kHz de"}));
    EXPECT_EQ(form.Combo4.text, "1. 0xBD 0x80 AC3 2ch 48kHz en");
    EXPECT_EQ(form.Combo1.text, "PAL");
    EXPECT_EQ(form.Combo2.text, "16:9 625 line (PAL)");
    EXPECT_EQ(form.Text1.text, "DISC_ONE");
    EXPECT_EQ(form.Text3.text, "DVD-ROM DRIVE");
    EXPECT_EQ(form.xvcd_video_bitrate.text, "1150");
    EXPECT_EQ(form.xvcd_audio_bitrate.text, "224");
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(scanVisibleDuringRuns);
    EXPECT_FALSE(form.Scan.visible);
    // The three listing files and the description file must all have been removed from the scratch
    // folder.
    EXPECT_TRUE(fs::is_empty(s)) << "the listing files and the detail file are removed";
}

// The first scan at start-up reads every title set and the chosen chain's details while the
// chain list and the split choice are locked; both are free again once it is over.
TEST_F(Scan, StartUpScansEveryTitleSetWithTheChoicesLocked)
{
    listings["VTS_01_0.IFO"] = listing({"  1. Length: 00:00:20.00 Cells: 4 Programs: 4"});
    listings["VTS_02_0.IFO"] = listing({"  1. Length: 00:00:08.00 Cells: 1 Programs: 1"});
    listings["VTS_05_0.IFO"] = listing({"  12. Length: 01:02:03.05 Cells: 9 Programs: 9"});
    descriptions["VTS_05_0.IFO-p12"] = kPalDescription;

    tw::MainForm_Load(form);

    // Three listing runs and one description run; the locking was checked in each of them by the
    // handler set up in SetUp.
    EXPECT_EQ(fake.commands.size(), 4u) << "three listings and the chosen chain's details";
    EXPECT_TRUE(lockedDuringRuns) << "Chain and filesplit are locked during every vStrip run";
    EXPECT_TRUE(scanVisibleDuringRuns);
    EXPECT_EQ(form.Chain.text, "VTS(05) PRG(12) 01:02:03.05 {3723.05}");
    EXPECT_EQ(form.Text1.text, "DISC_ONE");
    EXPECT_TRUE(form.Chain.enabled);
    EXPECT_TRUE(form.filesplit.enabled) << "the output-type rule frees it again for VCD";
    EXPECT_FALSE(form.Scan.visible);
}

TEST_F(Scan, ChainChoiceRules)
{
    struct Case {
        std::vector<std::string> lengths;
        std::string chosen; // "" when none
    } cases[] = {
        {{"00:00:10.00", "00:00:10.00"}, "VTS(01) PRG(1) 00:00:10.00 {10}"}, // first of equals
        {{"00:00:09.99", "00:00:10.00"}, "VTS(01) PRG(2) 00:00:10.00 {10}"},
        {{"00:00:00.00", "00:00:00.01"}, "VTS(01) PRG(2) 00:00:00.01 {0.01}"},
        {{"00:00:00.00"}, ""}, // 0 s never chosen
    };
    // Each case replaces the listings with one for title set 01 only. Sets 02 and 05 still run but
    // get empty output, so three runs are expected when nothing is described.
    for (const auto &c : cases) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < c.lengths.size(); ++i)
            lines.push_back("  " + std::to_string(i + 1) + ". Length: " + c.lengths[i] + " Cells: 1 Programs: 1");
        listings = {{"VTS_01_0.IFO", listing(lines)}};
        // Both chains get the same description, so whichever is chosen can be read.
        descriptions["VTS_01_0.IFO-p1"] = descriptions["VTS_01_0.IFO-p2"] = kPalDescription;
        // Cleared so the count below sees only this case's runs.
        fake.commands.clear();
        EXPECT_EQ(tw::ScanChains(form), 1);
        EXPECT_EQ(form.Chain.items.size(), c.lengths.size());
        EXPECT_EQ(form.Chain.text, c.chosen);
        if (c.chosen.empty()) {
            // Nothing to describe: no description run, and no audio track to choose.
            EXPECT_EQ(fake.commands.size(), 3u) << "one listing per title set, no description";
            EXPECT_EQ(form.Combo4.text, "");
        }
        EXPECT_FALSE(form.Scan.visible);
    }
}

// A title set vStrip cannot read may hold the film: it is named with vStrip's reason, and the
// longest chain of the others is not taken for the film.
TEST_F(Scan, UnreadableTitleSetIsNamedAndNoChainIsChosen)
{
    listings["VTS_01_0.IFO"] = listing({"  1. Length: 00:00:20.00 Cells: 4 Programs: 4"});
    // This text has no "Program Chain(s):" line, so the title set counts as unreadable. The
    // message shows vStrip's text with its "vStrip: " prefix removed, after the title set's number
    // and IFO path.
    listings["VTS_02_0.IFO"] =
        "vStrip: the IFO file X is damaged (too short) and its backup VTS_02_0.BUP is damaged too (too short)\n";
    EXPECT_EQ(tw::ScanChains(form), 1);
    EXPECT_EQ(form.Chain.items, std::vector<std::string>{"VTS(01) PRG(1) 00:00:20.00 {20}"});
    // Nothing is chosen even though title set 01 has a 20 s chain, since the unreadable set could
    // hold a longer one.
    EXPECT_EQ(form.Chain.text, "");
    EXPECT_EQ(fake.commands.size(), 3u) << "the listings only: no chain to describe";
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(tw::kUnreadableTitleSets) + "\rTitle set 02 (" +
                                                      ifoPath("VTS_02_0.IFO") +
                                                      "): the IFO file X is damaged (too short) and its backup "
                                                      "VTS_02_0.BUP is damaged too (too short)"});
    EXPECT_FALSE(form.Scan.visible);
}

// The boxes are filled first to show what a failed scan clears: both lists are emptied and four
// boxes show "No DVD/VOB", while the label in Text1 is kept.
TEST_F(Scan, NoDiscShowsOneMessageAndThePlaceholders)
{
    fake.driveList.clear();
    form.Chain.items = {"VTS(01) PRG(1) 00:00:20.00 {20}"};
    form.Combo1.text = "PAL";
    form.Combo4.items = {"1. x"};
    form.Text1.text = "Keep";
    EXPECT_EQ(tw::ScanDvdButton(form), 0);
    EXPECT_EQ(fake.messages, std::vector<std::string>{"No DVD Disc Found"});
    EXPECT_TRUE(fake.commands.empty());
    EXPECT_TRUE(form.Chain.items.empty());
    EXPECT_TRUE(form.Combo4.items.empty());
    for (auto *c : {&form.Chain, &form.Combo1, &form.Combo2, &form.Combo4})
        EXPECT_EQ(c->text, "No DVD/VOB");
    EXPECT_EQ(form.Text1.text, "Keep");
    EXPECT_FALSE(form.Scan.visible);
}

TEST_F(Scan, DiscWithoutChainsShowsBothMessages)
{
    // An empty chain list is not named in the message; only the set whose output lacks "Program
    // Chain(s):" is.
    listings["VTS_01_0.IFO"] = listing({});                     // "Program Chain(s):" then "Scanning"
    listings["VTS_02_0.IFO"] = "vStrip: cannot read the IFO\n"; // no "Program Chain(s):"
    EXPECT_EQ(tw::ScanDvdButton(form), 0);
    EXPECT_EQ(fake.commands.size(), 3u);
    // The title set vStrip could not read is named with its reason; the empty one is not.
    EXPECT_EQ(fake.messages,
              (std::vector<std::string>{"There was a problem scanning the DVD Disc. Make sure that you have an ASPI "
                                        "Layer installed and try restarting your computer.\rTitle set 02 (" +
                                            (disc / "VIDEO_TS" / "VTS_02_0.IFO").string() + "): cannot read the IFO",
                                        "No DVD Disc Found"}));
    EXPECT_EQ(form.Chain.text, "No DVD/VOB");
    EXPECT_FALSE(form.Scan.visible);
}

TEST_F(Scan, OnlyAQualifyingOpticalDriveIsChosen)
{
    // Drive 1: VIDEO_TS with IFO files only. Drive 2: a hard disk copy. Drive 3 qualifies, with
    // its names in other letter cases. Drive 4 qualifies too but comes later.
    const auto ifoOnly = dir / "ifo-only";
    // IFO files and VIDEO_TS.VOB, but no title-set VOB, do not make a drive qualify.
    touch(ifoOnly / "VIDEO_TS" / "VTS_01_0.IFO");
    touch(ifoOnly / "VIDEO_TS" / "VIDEO_TS.VOB");
    // These files would qualify, but the drive is marked false in the list below and is passed
    // over.
    const auto hardDisk = makeDisc(dir / "hd", {1});
    const auto mixed = dir / "mixed";
    // Folder and file names in other letter cases still qualify.
    touch(mixed / "Video_Ts" / "vts_01_1.Vob");
    fake.driveList = {{ifoOnly.string() + "/", true},
                      {hardDisk.string() + "/", false},
                      {mixed.string() + "/", true},
                      {disc.string() + "/", true}};
    EXPECT_EQ(tw::FindDvdDrive(fake), mixed.string() + "/");
    fake.labels[mixed.string() + "/"] = "MIXED";
    EXPECT_EQ(tw::ReadVolumeLabel(fake), "MIXED");
    fake.driveList = {{ifoOnly.string() + "/", true}, {hardDisk.string() + "/", false}};
    // With no qualifying drive the result is "-", and the label read is then empty.
    EXPECT_EQ(tw::FindDvdDrive(fake), "-");
    EXPECT_EQ(tw::ReadVolumeLabel(fake), "");
}

TEST_F(Scan, ChainListingLines)
{
    struct Case {
        const char *line;
        const char *entry; // "" when the line gives none
    } cases[] = {
        {"  1. Length: 00:10:05.12 Cells: 12 Programs: 12", "VTS(07) PRG(1) 00:10:05.12 {605.12}"},
        {"12. Length: 00:10:05.50", "VTS(07) PRG(12) 00:10:05.50 {605.5}"},
        {"3. Length: 00:10:05.05", "VTS(07) PRG(3) 00:10:05.05 {605.05}"},
        {"3. Length: 00:10:05.00", "VTS(07) PRG(3) 00:10:05.00 {605}"},
        {"3. Length: 00:00:00.00", "VTS(07) PRG(3) 00:00:00.00 {0}"},
        {"3. Length: 10:00:00.00", "VTS(07) PRG(3) 10:00:00.00 {36000}"},
        {"3. Length:\t00:00:01.00", "VTS(07) PRG(3) 00:00:01.00 {1}"}, // any one separator
        {"3 Length: 00:00:01.00", ""},                                 // no "." before it
        {"3. Lenght: 00:00:01.00", ""},
        {"3. Length: 0:00:01.00", ""},
        {"3. Length: 00:00:01", ""},
    };
    // Gives the form's entry for a line, or "" when the line yields no chain.
    auto entry = [](int titleSet, const char *line) {
        const auto c = tw::ChainFromListingLine(titleSet, line);
        return c ? tw::ChainEntry(*c) : std::string();
    };
    for (const auto &c : cases)
        EXPECT_EQ(entry(7, c.line), c.entry) << c.line;
    // Title set 10 fills both digits: VTS(10).
    EXPECT_EQ(entry(10, "1. Length: 00:00:01.00"), "VTS(10) PRG(1) 00:00:01.00 {1}");
    // The listing's counts of cells and programs (chapters) go with the chain.
    const auto counted = tw::ChainFromListingLine(1, "  2. Length: 00:00:20.00 Cells: 4 Programs: 3");
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->number, 2);
    // Lengths are kept in hundredths of a second: 00:00:20.00 gives 2000.
    EXPECT_EQ(counted->length, 2000);
    EXPECT_EQ(counted->cells, 4);
    EXPECT_EQ(counted->programs, 3);
    // Chain lines are read only between "Program Chain(s):" and a later "Scanning" line. Both
    // markers are found with spaces around them, so the second listing yields just its first
    // chain.
    EXPECT_TRUE(
        tw::ChainsFromListing(1, {"Program Chain(s):", "Scanning program chain 1", "1. Length: 00:00:01.00"}).empty());
    EXPECT_EQ(tw::ChainsFromListing(
                  1, {"x", "  Program Chain(s):  ", "1. Length: 00:00:01.00", "  Scanning", "2. Length: 00:00:01.00"})
                  .size(),
              1u);
}

TEST(ChainDetails, AudioSections)
{
    struct Case {
        std::vector<std::string> lines;
        bool found;
        std::vector<std::string> entries;
    } cases[] = {
        // numbers come from the stream ids, not the positions
        {{"Audio:", "  0:0xBD 0x80 AC3 2ch 48kHz en", "  1:0xBD 0x82 AC3 6ch 48kHz fr", "SubPicture:"},
         true,
         {"1. 0xBD 0x80 AC3 2ch 48kHz en", "3. 0xBD 0x82 AC3 6ch 48kHz fr"}},
        // DTS left out; MPEG and LPCM numbered by their index digit
        {{"Audio:", "  0:0xBD 0x80 AC3 2ch 48kHz en", "  1:0xBD 0x88 DTS 6ch 48kHz es",
          "  2:0xBD 0xA2 LPCM 2ch 48kHz fr", "  3:0xC3 MPEG 2ch 48kHz de", "SubPicture:", "  0:x"},
         true,
         {"1. 0xBD 0x80 AC3 2ch 48kHz en", "3. 0xBD 0xA2 LPCM 2ch 48kHz fr", "4. 0xC3 MPEG 2ch 48kHz de"}},
        // "Program Chain(s):" ends the section too
        {{"Audio:", "  5:0xC5 MPEG 2ch 48kHz it", "Program Chain(s):", "  6:0xC6 MPEG"},
         true,
         {"6. 0xC5 MPEG 2ch 48kHz it"}},
        // the "DTS" test is case-sensitive
        {{"Audio:", "  0:0xBD 0x81 dts-ish 2ch", "SubPicture:"}, true, {"2. 0xBD 0x81 dts-ish 2ch"}},
        {{"Audio:", "SubPicture:"}, true, {}},
        {{"Audio:", "  0:0xBD 0x88 DTS 6ch 48kHz", "SubPicture:"}, true, {}},
        {{"Video:", "  PAL 4:3"}, false, {}},
        {{"Video:", "  PAL 4:3", "Audio:"}, false, {}},
    };
    // Each case reads into a fresh chain, so nothing carries over from the one before.
    for (const auto &c : cases) {
        tw::ScannedChain chain;
        tw::ReadChainDescription(c.lines, chain);
        // In these cases the section counts as found only when a "SubPicture:" or "Program
        // Chain(s):" line closes it; an "Audio:" at the end is not found.
        EXPECT_EQ(chain.audioSection, c.found) << c.lines.at(0) << " " << c.lines.at(1);
        EXPECT_EQ(tw::AudioEntries(chain), c.entries) << c.lines.at(1);
    }
}

TEST(ChainDetails, VideoLines)
{
    struct Case {
        const char *line, *standard, *combo2;
    } cases[] = {
        {"  PAL 16:9 720x576 25fps", "PAL", "16:9 625 line (PAL)"},
        {"  NTSC 4:3 720x480 29.97fps", "NTSC", "4:3 525 line (NTSC)"},
        {"  PAL 4:3", "PAL", "4:3 625 line (PAL)"},
        {"  NTSC 16:9", "NTSC", "16:9 525 line (NTSC)"},
        {"  4:3 720x480", "", "4:3"},
        {"  16:9", "", "16:9"},
        {"  PAL", "PAL", " 625 line (PAL)"},
        {"  NTSC", "NTSC", " 525 line (NTSC)"},
        {"  PAL NTSC 4:3 16:9", "NTSC", "16:9 525 line (NTSC)"}, // the later test wins
        {"  pal 4:3", "", "4:3"},                                // case-sensitive
        {"", "", ""},
    };
    // VideoFormatOf checks "PAL" and "NTSC" and then the aspect ratios, each test overwriting the
    // one before. So the last match of each kind decides, and a missing standard leaves only the
    // ratio.
    for (const auto &c : cases) {
        const auto v = tw::VideoFormatOf(c.line);
        EXPECT_EQ(v.standard, c.standard) << c.line;
        EXPECT_EQ(v.aspectText, c.combo2) << c.line;
    }
}

// A whole description as typed values: the picture, every audio stream (DTS too) with its
// codec, channels and language, the subpicture streams and the chapters with the chain's size.
TEST(ChainDetails, DescriptionAsTypedValues)
{
    tw::ScannedChain chain;
    tw::ReadChainDescription({"Scanning program chain 1", "Video:", "  NTSC 16:9 720x480 29.97fps",
                              "Audio:", "  0:0xBD 0x80 AC3 6ch 48kHz en", "  1:0xBD 0x89 DTS 6ch 48kHz --",
                              "  2:0xC1 MPEG 2ch 48kHz de", "SubPicture:", "  0:0xBD 0x20 en", "  1:0xBD 0x23 fr",
                              "Chapters:", "  1. Start: 00:00:00.00 Length: 00:00:04.80",
                              "  2. Start: 00:00:04.80 Length: 01:00:00.05", "Sectors: 1500"},
                             chain);
    EXPECT_TRUE(chain.described && chain.audioSection && chain.videoLine);
    EXPECT_EQ(chain.format, tw::VideoFormat::NTSC);
    EXPECT_EQ(chain.aspect, tw::DisplayAspect::Wide);
    using tw::AudioCodec;
    // DTS is kept here with its number from the stream id (0x89 - 0x80 + 1 = 10). The MPEG stream
    // at index 2 is numbered 3. Only AudioEntries leaves DTS out.
    const std::vector<tw::AudioStream> audio = {
        {1, 0x80, AudioCodec::AC3, 6, "en", "0xBD 0x80 AC3 6ch 48kHz en"},
        {10, 0x89, AudioCodec::DTS, 6, "--", "0xBD 0x89 DTS 6ch 48kHz --"},
        {3, 0xC1, AudioCodec::MPEG, 2, "de", "0xC1 MPEG 2ch 48kHz de"},
    };
    EXPECT_EQ(chain.audio, audio);
    EXPECT_TRUE(chain.audio[0].privateStream() && !chain.audio[2].privateStream());
    EXPECT_EQ(tw::AudioEntries(chain),
              (std::vector<std::string>{"1. 0xBD 0x80 AC3 6ch 48kHz en", "3. 0xC1 MPEG 2ch 48kHz de"}));
    EXPECT_EQ(chain.subpictures, (std::vector<tw::SubpictureStream>{{1, 0x20, "en"}, {2, 0x23, "fr"}}));
    // Chapter starts and lengths are in hundredths of a second: 4.80 s is 480, and 01:00:00.05 is
    // 360005.
    EXPECT_EQ(chain.chapters, (std::vector<tw::Chapter>{{1, 0, 480}, {2, 480, 360005}}));
    EXPECT_EQ(chain.sectors, 1500);
    // 1500 sectors of 2048 bytes give 3072000 bytes.
    EXPECT_EQ(chain.bytesAtMost(), 1500 * 2048);
    EXPECT_EQ(tw::AspectBoxText(chain.format, chain.aspect), "16:9 525 line (NTSC)");
}

TEST_F(Scan, DetailsWithoutAudioSectionKeepTheVideoBoxes)
{
    form.Combo1.text = "NTSC";
    form.Combo2.text = "4:3 525 line (NTSC)";
    // A description with a video line but no "Audio:" section. The audio box falls back to "No
    // Audio", and the video boxes keep what they held, instead of taking this PAL 16:9.
    descriptions["VTS_01_0.IFO-p1"] = "Program Chain(s):\n  1. Length: 00:00:06.00\nScanning\nVideo:\n  PAL 16:9\n";
    tw::ReadChainDetails(form, "VTS(01) PRG(1) 00:00:06.00 {6}");
    EXPECT_EQ(form.Combo4.items, std::vector<std::string>{"No Audio"});
    EXPECT_EQ(form.Combo4.text, "No Audio");
    EXPECT_EQ(form.Combo1.text, "NTSC");
    EXPECT_EQ(form.Combo2.text, "4:3 525 line (NTSC)");
    EXPECT_FALSE(form.Scan.visible);

    // Without a disc: "No Audio" is the only item and nothing is shown; no vStrip run.
    fake.driveList.clear();
    // Cleared so the check below sees only the run-free second call.
    fake.commands.clear();
    tw::ReadChainDetails(form, "VTS(01) PRG(1) 00:00:06.00 {6}");
    EXPECT_EQ(form.Combo4.items, std::vector<std::string>{"No Audio"});
    // Without a disc the item list is the same, but the choice stays empty instead of "No Audio".
    EXPECT_EQ(form.Combo4.text, "");
    EXPECT_TRUE(fake.commands.empty());
    EXPECT_FALSE(form.Scan.visible);
}

TEST_F(Scan, PickingAChainRereadsItAndResetsTheAudioChoice)
{
    descriptions["VTS_02_0.IFO-p3"] =
        "Video:\n  NTSC 4:3\nAudio:\n  0:0xC0 MPEG 2ch 48kHz en\n  1:0xBD 0x81 AC3 2ch 48kHz de\nSubPicture:\n";
    // The entry need not be in the list. The title set and program come from its text, so VTS(02)
    // PRG(3) describes VTS_02_0.IFO with -p3.
    form.Chain.text = "VTS(02) PRG(3) 01:45:23.12 {6323.12}";
    // A stale audio choice that the new chain does not hold is replaced by the new first stream.
    form.Combo4.text = "2. something else";
    form.encodeing_type.text = "XVCD";
    form.xvcd_video_bitrate.text = "1150";
    form.xvcd_audio_bitrate.text = "224";
    tw::Chain_Click(form);
    EXPECT_EQ(fake.commandTexts().back(), vstrip() + " " + ifoPath("VTS_02_0.IFO") + " -i" + ifoPath("VTS_02_0.IFO") +
                                              " -p3 >" + fake.scratchValue + "/temp.txt");
    EXPECT_EQ(form.Combo4.items,
              (std::vector<std::string>{"1. 0xC0 MPEG 2ch 48kHz en", "2. 0xBD 0x81 AC3 2ch 48kHz de"}));
    EXPECT_EQ(form.Combo4.text, "1. 0xC0 MPEG 2ch 48kHz en");
    EXPECT_EQ(form.Combo1.text, "NTSC");
    EXPECT_EQ(form.Combo2.text, "4:3 525 line (NTSC)");
    // the bitrates follow the picked chain: XVCD on one 74 min CD, 762570 KB over 6323 s is 965
    EXPECT_EQ(form.xvcd_video_bitrate.text, "837");
    EXPECT_EQ(form.xvcd_audio_bitrate.text, "128");
    EXPECT_FALSE(form.Scan.visible);
}

TEST_F(Scan, MalformedEntriesRunNothing)
{
    // Entries with no title set and program to read, or whose fields are not plain numbers, start
    // no vStrip run and leave only "No Audio".
    for (const char *entry :
         {"", "No DVD/VOB", "VTS(../x) PRG(1) 00:00:01.00 {1}", "VTS(01) PRG(1;x) 00:00:01.00 {1}"}) {
        tw::ReadChainDetails(form, entry);
        EXPECT_EQ(form.Combo4.items, std::vector<std::string>{"No Audio"}) << entry;
    }
    EXPECT_TRUE(fake.commands.empty());
}

} // namespace
