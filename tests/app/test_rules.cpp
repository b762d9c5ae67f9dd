// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/about.h"
#include "app/handlers.h"
#include "app/main_form.h"
#include "app/rules.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Enabled states of the controls the two rules touch, as one string of 0/1 in this order.
const char *const kRuled[] = {
    "txvcd_cd_type",       "xvcd_cd_type",       "txvcd_cd_ammount",
    "xvcd_cd_ammount", // CD
    "txvcd_video_bitrate", "xvcd_video_bitrate", "txvcd_audio_bitrate",
    "xvcd_audio_bitrate",                 // rates
    "filesplit",           "tfile_split", // split
    "tencoding_quality",   "tencodeing_type",    "Combo3",
    "encodeing_type", // quality, type
};

// Builds one character per entry of kRuled with a blank after the 4th, 8th and 10th. The size
// checks trace as 4 chars → size 4, then blank; 4 more → size 9, then blank; 2 more → size 12,
// then blank. That gives groups of 4, 4, 2 and 4 as in "0000 1111 11 1111".
std::string states(MainForm &f)
{
    std::string s;
    for (const char *n : kRuled) {
        if (s.size() == 4 || s.size() == 9 || s.size() == 12)
            s += ' ';
        s += f.find(n)->enabled ? '1' : '0';
    }
    return s;
}

// Puts every ruled control in one state, so a test can tell which controls a rule sets and which
// it leaves alone.
void setAll(MainForm &f, bool enabled)
{
    for (const char *n : kRuled)
        f.find(n)->enabled = enabled;
}

} // namespace

// Each output type and encoding type is run once from all enabled and once from all disabled.
// Where both columns agree, the rule set every control itself. For the unknown "dvd" (case
// matters, blanks do not) the rule enables quality and type but leaves the CD, rate and split
// controls as they were. Only-rip disables all fourteen controls, and an unlisted output type
// behaves like making MPEG files.
TEST(OutputTypeRule, EveryOutputTypeAndEncodingType)
{
    // CD(4) rates(4) split(2) quality/type(4); "=" means as before the rule (all 1 or all 0)
    struct {
        const char *output;
        const char *type;
        const char *fromOn;
        const char *fromOff;
    } cases[] = {
        {"Make MPEG Files", "VCD", "0000 1111 11 1111", "0000 1111 11 1111"},
        {"Make MPEG Files", "SVCD", "0000 1111 11 1111", "0000 1111 11 1111"},
        {"Make MPEG Files", "XVCD", "1111 1111 00 1111", "1111 1111 00 1111"},
        {"Make MPEG Files", "XSVCD", "1111 1111 00 1111", "1111 1111 00 1111"},
        {"Make MPEG Files", "DVD", "0000 1111 00 1111", "0000 1111 00 1111"},
        {"Make MPEG Files", " DVD ", "0000 1111 00 1111", "0000 1111 00 1111"},
        {"Make MPEG Files", "dvd", "1111 1111 11 1111", "0000 0000 00 1111"}, // unknown: untouched
        {"Make Bin/Cue Image", "XVCD", "1111 1111 00 1111", "1111 1111 00 1111"},
        {"Make Bin/Cue Image", "VCD", "0000 1111 11 1111", "0000 1111 11 1111"},
        {"anything typed", "SVCD", "0000 1111 11 1111", "0000 1111 11 1111"},
        {"Only Rip Vob's", "VCD", "0000 0000 00 0000", "0000 0000 00 0000"},
        {"Only Rip Vob's", "XVCD", "0000 0000 00 0000", "0000 0000 00 0000"},
        {"Only Rip Vob's", "DVD", "0000 0000 00 0000", "0000 0000 00 0000"},
    };
    for (const auto &c : cases) {
        for (bool from : {true, false}) {
            FakePlatform p;
            MainForm f(p);
            f.Combo5.text = c.output;
            f.encodeing_type.text = c.type;
            setAll(f, from);
            // The rule reads the two texts set above, so they must be in place before the click.
            Combo5_Click(f);
            EXPECT_EQ(states(f), from ? c.fromOn : c.fromOff) << c.output << " / " << c.type << " from " << from;
        }
    }
}

// Only the encoding-type rule is run. The first twelve states follow the type, while quality and
// type stay at their initial enabled state.
TEST(EncodingTypeRule, EveryType)
{
    struct {
        const char *type;
        const char *expected;
    } cases[] = {
        {"VCD", "0000 1111 11"},   {"SVCD", "0000 1111 11"}, {"XVCD", "1111 1111 00"},
        {"XSVCD", "1111 1111 00"}, {"DVD", "0000 1111 00"},  {"  XVCD ", "1111 1111 00"},
    };
    for (const auto &c : cases) {
        FakePlatform p;
        MainForm f(p);
        f.encodeing_type.text = c.type;
        encodeing_type_Click(f);
        // substr(0, 12) covers the CD, rate and split groups with their blanks; substr(13) skips
        // the blank at index 12 and leaves the quality/type group.
        EXPECT_EQ(states(f).substr(0, 12), c.expected) << c.type;
        EXPECT_EQ(states(f).substr(13), "1111") << c.type; // quality and type untouched
    }
}

// With a chain of 6323.12 s and XVCD, the click first updates the bitrates to 837 and 128.
// Only-rip skips that update, so the value stays 837 even though the type is now VCD. Switching
// back to MPEG output runs the update for VCD and gives 1150.
TEST(EncodingTypeRule, RunsTheBitrateUpdateFirst)
{
    FakePlatform p;
    MainForm f(p);
    f.Chain.text = "VTS(01) PRG(1) 01:45:23.12 {6323.12}";
    f.encodeing_type.text = "XVCD";
    encodeing_type_Click(f);
    EXPECT_EQ(f.xvcd_video_bitrate.text, "837");
    EXPECT_EQ(f.xvcd_audio_bitrate.text, "128");
    // the only-rip output type skips the encoding-type rule and with it the update
    f.encodeing_type.text = "VCD";
    f.Combo5.text = "Only Rip Vob's";
    Combo5_Click(f);
    EXPECT_EQ(f.xvcd_video_bitrate.text, "837");
    f.Combo5.text = "Make MPEG Files";
    Combo5_Click(f);
    EXPECT_EQ(f.xvcd_video_bitrate.text, "1150");
}

// Each test gets a fresh folder as the output folder, with a trailing "/". touch creates a
// one-byte file in it.
class FileNameCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir("filename");
        form.Text2.text = dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // check runs.
    void touch(const std::string &name) { std::ofstream(dir / name) << "x"; }

    FakePlatform p;
    MainForm form{p};
    fs::path dir;
};

// Blanks are trimmed, then a trailing .mpg and then a trailing .mpeg are dropped once each,
// ignoring case. "clip.mpeg.mpg" loses both and gives "clip", but "clip.mpg.mpeg" only loses
// ".mpeg" and gives "clip.mpg". Other endings stay.
TEST_F(FileNameCheck, DropsMpegExtensions)
{
    struct {
        const char *typed, *name;
    } cases[] = {
        {"Movie.Mpeg", "Movie"},   {"clip.MPG", "clip"},   {"clip.mpeg", "clip"},
        {"clip.mpeg.mpg", "clip"}, {"  clip  ", "clip"},   {"clip.mpg.mpeg", "clip.mpg"},
        {"clip.avi", "clip.avi"},  {"My Film", "My Film"}, {"a.b", "a.b"},
    };
    for (const auto &c : cases) {
        form.Text1.text = c.typed;
        Text1_Validate(form, "Before");
        EXPECT_EQ(form.Text1.text, c.name) << c.typed;
    }
    EXPECT_TRUE(p.messages.empty());
}

// The existing-file check ignores case in both the name and the ending: "OTHER" matches other.MPG.
// Each hit gives one "File Already Exists" message and sets the name to "Movie", not to the
// previous name.
TEST_F(FileNameCheck, ExistingFileFallsBackToMovie)
{
    touch("Film.mpg");
    touch("other.MPG");
    for (const char *typed : {"Film", "Film.mpg", " Film.MPEG ", "OTHER"}) {
        form.Text1.text = typed;
        Text1_Validate(form, "Before");
        EXPECT_EQ(form.Text1.text, "Movie") << typed;
    }
    ASSERT_EQ(p.messages.size(), 4u);
    EXPECT_EQ(p.messages[0], "File Already Exists");
    // only <name>.mpg is tested, not the split names or images
    touch("Split_1.mpg");
    touch("Image.cue");
    for (const char *typed : {"Split", "Image"}) {
        form.Text1.text = typed;
        Text1_Validate(form, "Before");
        EXPECT_EQ(form.Text1.text, typed);
    }
    // No new message: the split and image files did not count as existing.
    EXPECT_EQ(p.messages.size(), 4u);
}

// The folder and name are joined with a separator even when the folder text has no trailing "/".
TEST_F(FileNameCheck, FolderWithoutTrailingSeparator)
{
    touch("Film.mpg");
    form.Text2.text = dir.string();
    form.Text1.text = "Film";
    Text1_Validate(form, "Before");
    EXPECT_EQ(form.Text1.text, "Movie");
}

// A refused name is replaced by the previous name passed to the check, here "Before". An empty
// result gives its own message. The limit is 238 bytes: 239 is refused and 238 is kept.
TEST_F(FileNameCheck, RefusesNamesThatAreNotPlainNames)
{
    const std::string refused = "That File Name Can Not Be Used\r"
                                "A file name may not contain \"/\", \"\\\", \"..\" or control characters, may not be "
                                "\".\", and may have at most 238 bytes.\r"
                                "The previous name has been kept.";
    const std::string empty = "Please Enter A File Name\rThe previous name has been kept.";
    const struct {
        std::string typed, message;
    } cases[] = {
        {"../escape", refused},
        {"a/b", refused},
        {"sub/Movie.mpg", refused},
        {"a\\b", refused},
        {"..", refused},
        {"x..y", refused},
        {"tab\there", refused},
        {"new\nline", refused},
        {"bell\x07", refused},
        {".", refused},
        {std::string(239, 'n'), refused},
        {"   ", empty}, // blanks, and names that are only the ending, leave nothing
        {".mpg", empty},
        {".MPG", empty},
    };
    for (const auto &c : cases) {
        // Cleared for each case so the single message of that case is compared exactly.
        p.messages.clear();
        form.Text1.text = c.typed;
        Text1_Validate(form, "Before");
        EXPECT_EQ(form.Text1.text, "Before") << c.typed;
        EXPECT_EQ(p.messages, std::vector<std::string>{c.message}) << c.typed;
    }
    // A refused name creates nothing in the output folder.
    EXPECT_TRUE(fs::is_empty(dir));
    // The longest name every derived file name allows is taken.
    p.messages.clear();
    form.Text1.text = std::string(238, 'n');
    Text1_Validate(form, "Before");
    EXPECT_EQ(form.Text1.text, std::string(238, 'n'));
    EXPECT_TRUE(p.messages.empty());
}

// With no queued answer the picker counts as cancelled. A chosen folder that does not exist leaves
// the output folder as it was. Each of the three clicks opens the picker where the output folder
// is at that moment.
TEST(OutputFolder, PickerAndCancel)
{
    auto dir = testenv::freshDir("outfolder");
    FakePlatform p;
    MainForm f(p);
    const std::string before = f.Text2.text;
    Command5_Click(f); // cancelled: no answer queued
    EXPECT_EQ(f.Text2.text, before);
    p.folderAnswers.push_back(dir.string());
    Command5_Click(f);
    EXPECT_EQ(f.Text2.text, dir.string());
    p.folderAnswers.push_back((dir / "gone").string()); // a folder without a path now
    Command5_Click(f);
    EXPECT_EQ(f.Text2.text, dir.string());
    ASSERT_EQ(p.browseTitles.size(), 3u);
    EXPECT_EQ(p.browseTitles[0], "Select Output/Temp Folder");
    // The picker opens where the output folder is now.
    EXPECT_EQ(p.browseStarts, (std::vector<std::string>{before, before, dir.string()}));
    fs::remove_all(dir);
}

// Help opens a fixed local page. A second About click keeps the window shown, the two links
// navigate, and only About's own button hides it. Each window change calls refresh.
TEST(HelpAndAbout, NavigateAndWindows)
{
    FakePlatform p;
    MainForm f(p);
    int refreshes = 0;
    f.refresh = [&] { ++refreshes; };
    Command2_Click(f);
    ASSERT_EQ(p.navigated.size(), 1u);
    EXPECT_EQ(p.navigated[0], "help/help.html");

    Command3_Click(f);
    EXPECT_TRUE(f.About.visible);
    Command3_Click(f);
    EXPECT_TRUE(f.About.visible);
    About_Label5_Click(f);
    About_Picture2_Click(f);
    ASSERT_EQ(p.navigated.size(), 3u);
    EXPECT_EQ(p.navigated[1], kDefaultWebAddress);
    // The donation link is the payment address plus a fixed query naming the payment account and
    // the item.
    EXPECT_EQ(p.navigated[2], std::string(kDefaultPaymentAddress) + "/cgi-bin/webscr?cmd=_xclick&business=" +
                                  kDefaultPaymentAccount + "&item_name=Tarnwick Donation");
    EXPECT_TRUE(f.About.visible); // links leave it open
    About_Command1_Click(f);
    EXPECT_FALSE(f.About.visible);
    EXPECT_TRUE(f.visible);
    EXPECT_GE(refreshes, 3);
}

// The addresses come from the "Tarnwick108"/"About" settings. The caption drops the scheme and
// spaces out each character, e.g. "ab.c" → "a b . c". The payment address's trailing "/" is not
// doubled before "cgi-bin".
TEST(About, AddressesAreSettings)
{
    FakePlatform p;
    p.saveSetting("Tarnwick108", "About", "WebAddress", "http://ab.c");
    p.saveSetting("Tarnwick108", "About", "PaymentAddress", "https://pay.example.net/");
    p.saveSetting("Tarnwick108", "About", "PaymentAccount", "me@example.net");
    EXPECT_EQ(AboutWebAddressCaption(p), "a b . c");
    EXPECT_EQ(AboutDonationAddress(p),
              "https://pay.example.net/cgi-bin/webscr?cmd=_xclick&business=me@example.net&item_name=Tarnwick Donation");
}

// A second show or hide is a no-op: one refresh for each real change, so two in all.
TEST(ScanWindow, ShowAndHideAreIdempotent)
{
    FakePlatform p;
    MainForm f(p);
    int refreshes = 0;
    f.refresh = [&] { ++refreshes; };
    ShowScanWindow(f);
    ShowScanWindow(f);
    EXPECT_TRUE(f.Scan.visible);
    EXPECT_EQ(refreshes, 1);
    HideScanWindow(f);
    HideScanWindow(f);
    EXPECT_FALSE(f.Scan.visible);
    EXPECT_EQ(refreshes, 2);
}

// Quit hides About, Scan and the main window.
TEST(Quit, ClosesAboutScanAndMain)
{
    FakePlatform p;
    MainForm f(p);
    f.About.visible = f.Scan.visible = true;
    Command4_Click(f);
    EXPECT_FALSE(f.About.visible);
    EXPECT_FALSE(f.Scan.visible);
    EXPECT_FALSE(f.visible);
}
