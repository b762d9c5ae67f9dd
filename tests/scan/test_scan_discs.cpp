// SPDX-License-Identifier: GPL-3.0-or-later
// The scan on the generated DVD-Video discs with our vStrip, checked against lsdvd's report.
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/scan_controller.h"
#include "platform/linux_platform.h"
#include "platform/scratch_folder.h"
#include "scan/chain_scan.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"
#include "support/quiet_desktop.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The real platform with the built application folder; message boxes and commands recorded.
class DiscPlatform : public tw::LinuxPlatform, public testenv::QuietDesktop {
public:
    // Points the platform at the built application folder, so the vStrip that runs is the one
    // built with the tests.
    std::string appFolder() const override { return testenv::appDir().string(); }
    // Records message boxes instead of showing them, so a test can check that none (or exactly
    // which) were shown.
    void messageBox(const std::string &text, const std::string &) override { messages.push_back(text); }
    // Records each command and then really runs it. The scan test counts the listing runs, and the
    // gap test compares the command lines.
    tw::CommandOutcome runCommand(const tw::Command &c, const std::function<void(const std::string &)> &f) override
    {
        commands.push_back(c);
        return tw::LinuxPlatform::runCommand(c, f);
    }
    std::vector<std::string> messages;
    std::vector<tw::Command> commands;
};

// What lsdvd reports of one title.
struct LsdvdAudio {
    int index = 0;
    std::string language, format;
    // Parsed from lsdvd's hex digits, so "Stream id: 0x80" gives 128.
    int streamId = 0;
};
struct LsdvdTitle {
    // The title set and the title number within it, from lsdvd's VTS line; together they build the
    // "VTS(01) PRG(1) " prefix of the form's entries.
    int vts = 0, ttn = 0;
    // Hours, minutes and seconds, plus the last field divided by 1000: "Length: 01:02:03.500"
    // gives 3723.5.
    double seconds = 0;
    std::string format, aspect;
    std::vector<LsdvdAudio> audio;
};

// Runs lsdvd on the disc folder and reads its report line by line. A Title line starts a new
// title; the VTS and Audio lines after it fill in that latest title. Any VTS or Audio line before
// the first Title line is dropped by the empty checks. Titles stay in lsdvd's order.
std::vector<LsdvdTitle> lsdvd(const fs::path &disc)
{
    QProcess p;
    p.start("lsdvd", {"-a", "-v", QString::fromStdString(disc.string())});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<LsdvdTitle> titles;
    // Anchored at the line start, so only lsdvd's title header lines start a new title.
    const QRegularExpression title(R"(^Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+))");
    const QRegularExpression vts(R"(VTS: (\d+), TTN: (\d+), FPS: [\d.]+, Format: (\w+), Aspect ratio: ([\d/]+))");
    const QRegularExpression audio(
        R"(Audio: (\d+), Language: (\w+) .*Format: (\w+)\s*, .*Stream id: 0x([0-9a-fA-F]+))");
    for (const QString &line : out.split('\n')) {
        if (auto m = title.match(line); m.hasMatch()) {
            LsdvdTitle t;
            t.seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toInt() +
                        m.captured(5).toInt() / 1000.0;
            titles.push_back(t);
        } else if (auto m = vts.match(line); m.hasMatch() && !titles.empty()) {
            titles.back().vts = m.captured(1).toInt();
            titles.back().ttn = m.captured(2).toInt();
            titles.back().format = m.captured(3).toStdString();
            // lsdvd writes the aspect as "16/9"; the form shows "16:9", so the slash is replaced
            // before comparing.
            titles.back().aspect = m.captured(4).replace('/', ':').toStdString();
        } else if (auto m = audio.match(line); m.hasMatch() && !titles.empty()) {
            titles.back().audio.push_back({m.captured(1).toInt(), m.captured(2).toStdString(),
                                           m.captured(3).toStdString(), m.captured(4).toInt(nullptr, 16)});
        }
    }
    return titles;
}

// Each generated disc is scanned in turn. SetUp stops early when the built vStrip or the disc's
// VIDEO_TS folder is missing. It then makes the disc folder the only drive through
// TARNWICK_DRIVES, overwriting any value. TearDown removes the variable so later tests start
// without it.
class Discs : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(testenv::appDir() / "vStrip")) << "build the vStrip tool first";
        ASSERT_TRUE(fs::exists(testenv::disc(GetParam()) / "VIDEO_TS")) << "no generated disc " << GetParam();
        ::setenv("TARNWICK_DRIVES", testenv::disc(GetParam()).c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TARNWICK_DRIVES"); }
};

TEST_P(Discs, ScanAgreesWithLsdvd)
{
    const auto titles = lsdvd(testenv::disc(GetParam()));
    ASSERT_FALSE(titles.empty());
    DiscPlatform platform;
    tw::MainForm form(platform);
    // The button returns 1 after a scan that found a disc; the no-disc tests expect 0.
    ASSERT_EQ(tw::ScanDvdButton(form), 1);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(form.Text1.text, GetParam()) << "a folder drive's label is its name";
    EXPECT_EQ(form.Text3.text, testenv::disc(GetParam()).string()) << "a folder drive is shown by its path";
    EXPECT_FALSE(form.Scan.visible);

    // One listing run per title set that exists, one entry per chain, in title-set order.
    std::map<int, int> titleSets;
    for (const auto &t : titles)
        ++titleSets[t.vts];
    // A listing run has exactly two arguments; a description run adds a third, such as "-p1" in
    // the gap test. So the two-argument runs must number the same as lsdvd's distinct title sets.
    size_t listings = 0;
    for (const auto &c : platform.commands)
        listings += c.args.size() == 2;
    EXPECT_EQ(listings, titleSets.size());
    ASSERT_EQ(form.Chain.items.size(), titles.size());

    // A chain replaces the longest only when it is strictly longer, so among equal lengths the
    // earliest in lsdvd's order is expected.
    double longest = 0;
    std::string expectedChoice;
    for (const auto &t : titles) {
        char entryStart[32];
        // The trailing space keeps "PRG(1) " from matching an entry for PRG(12); for title set 1,
        // title 1 the prefix is "VTS(01) PRG(1) ".
        std::snprintf(entryStart, sizeof entryStart, "VTS(%02d) PRG(%d) ", t.vts, t.ttn);
        auto it = std::find_if(form.Chain.items.begin(), form.Chain.items.end(),
                               [&](const std::string &e) { return e.rfind(entryStart, 0) == 0; });
        ASSERT_NE(it, form.Chain.items.end()) << entryStart;
        // lsdvd counts NTSC frames at 30 per second; the entry holds the true time.
        const double expected = t.format == "NTSC" ? t.seconds * 1.001 : t.seconds;
        const double secs = tw::ChainLengthSeconds(*it).value_or(-1);
        EXPECT_NEAR(secs, expected, 0.011) << *it;
        if (secs > longest) {
            longest = secs;
            expectedChoice = *it;
        }
    }
    EXPECT_EQ(form.Chain.text, expectedChoice);
    EXPECT_FALSE(form.xvcd_video_bitrate.text.empty());

    // Every chain's details, picked from the list like the user does.
    for (const auto &t : titles) {
        char entryStart[32];
        std::snprintf(entryStart, sizeof entryStart, "VTS(%02d) PRG(%d) ", t.vts, t.ttn);
        // Dereferenced without a check because the loop above has already asserted that every
        // title's entry is in the list.
        form.Chain.text = *std::find_if(form.Chain.items.begin(), form.Chain.items.end(),
                                        [&](const std::string &e) { return e.rfind(entryStart, 0) == 0; });
        // Reads the picked chain's details into the format, aspect and audio boxes, the same way a
        // click in the list does.
        tw::Chain_Click(form);
        SCOPED_TRACE(form.Chain.text);
        EXPECT_EQ(form.Combo1.text, t.format);
        EXPECT_EQ(form.Combo2.text, t.aspect + (t.format == "PAL" ? " 625 line (PAL)" : " 525 line (NTSC)"));
        std::vector<std::string> expectedAudio;
        for (const auto &a : t.audio) {
            // DTS streams are not listed by the form, so they are left out of the expected list
            // too.
            if (a.format == "dts")
                continue;
            const std::string kind = a.format == "ac3" ? "AC3" : a.format == "lpcm" ? "LPCM" : "MPEG";
            // An AC3 stream is numbered from its stream id, so 0x80 gives 1 and 0x82 gives 3.
            // Every other stream takes lsdvd's audio index.
            const int number = a.format == "ac3" ? a.streamId - 0x80 + 1 : a.index;
            expectedAudio.push_back(std::to_string(number) + ". " + kind + " " + a.language);
        }
        std::vector<std::string> got;
        for (const auto &e : form.Combo4.items) {
            if (e == "No Audio")
                continue;
            // Each form entry is rebuilt into the same "N. KIND lang" shape: the number before the
            // first '.', and the language after the last space. "1. 0xBD 0x80 AC3 2ch 48kHz en"
            // becomes "1. AC3 en".
            const std::string kind = tw::AudioIsLpcm(e)                   ? "LPCM"
                                     : tw::AudioIsMpeg(e)                 ? "MPEG"
                                     : e.find("AC3") != std::string::npos ? "AC3"
                                                                          : "?";
            got.push_back(e.substr(0, e.find('.')) + ". " + kind + " " + e.substr(e.rfind(' ') + 1));
        }
        EXPECT_EQ(got, expectedAudio);
        // With no listed stream, "No Audio" must be the only item and the choice; otherwise the
        // first stream is chosen.
        if (expectedAudio.empty()) {
            EXPECT_EQ(form.Combo4.items, std::vector<std::string>{"No Audio"});
            EXPECT_EQ(form.Combo4.text, "No Audio");
        } else {
            EXPECT_EQ(form.Combo4.text, form.Combo4.items.front());
        }
        EXPECT_FALSE(form.Scan.visible);
    }
    // Only the folder's owner record stays while the program runs.
    std::vector<std::string> left;
    // Every file the scan wrote into the scratch folder must be gone by now; only the owner record
    // may remain.
    for (const auto &e : fs::directory_iterator(platform.scratchFolder()))
        if (e.path().filename() != tw::kScratchOwnerFile)
            left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "scratch files are removed: " << left.size() << " left";
}

// lsdvd cannot read the gap disc (its menu still names the removed title set): see below.
INSTANTIATE_TEST_SUITE_P(Generated, Discs, ::testing::Values("pal169", "ntsc43", "noaudio"));

// The gap disc has title sets 01 and 03 only. Exactly three vStrip runs are expected: a listing of
// each title set into tempNN.txt, named by its number, then the description of the chosen chain of
// set 03, with -p1, into temp.txt.
TEST(DiscScan, GapDiscListsTheTitleSetsThatExist)
{
    ::setenv("TARNWICK_DRIVES", testenv::disc("gap").c_str(), 1);
    DiscPlatform platform;
    tw::MainForm form(platform);
    ASSERT_EQ(tw::ScanDvd(form), 1);
    ::unsetenv("TARNWICK_DRIVES");
    ASSERT_EQ(platform.commands.size(), 3u);
    const std::string videoTs = (testenv::disc("gap") / "VIDEO_TS").string();
    const std::string vstrip = (testenv::appDir() / "vStrip").string();
    const std::string scratch = platform.scratchFolder();
    EXPECT_EQ(platform.commands[0].text(),
              vstrip + " " + videoTs + "/VTS_01_0.IFO -i" + videoTs + "/VTS_01_0.IFO >" + scratch + "/temp01.txt");
    EXPECT_EQ(platform.commands[1].text(),
              vstrip + " " + videoTs + "/VTS_03_0.IFO -i" + videoTs + "/VTS_03_0.IFO >" + scratch + "/temp03.txt");
    EXPECT_EQ(platform.commands[2].text(),
              vstrip + " " + videoTs + "/VTS_03_0.IFO -i" + videoTs + "/VTS_03_0.IFO -p1 >" + scratch + "/temp.txt");
    EXPECT_EQ(form.Chain.items,
              (std::vector<std::string>{"VTS(01) PRG(1) 00:00:06.00 {6}", "VTS(03) PRG(1) 00:00:16.00 {16}"}));
    // The 16 s chain of title set 03 is longer than the 6 s one of set 01, so it is chosen and its
    // audio and video are shown.
    EXPECT_EQ(form.Chain.text, "VTS(03) PRG(1) 00:00:16.00 {16}");
    EXPECT_EQ(form.Combo4.items,
              (std::vector<std::string>{"1. 0xBD 0x80 AC3 2ch 48kHz en", "2. 0xC0 MPEG 2ch 48kHz it"}));
    EXPECT_EQ(form.Combo1.text, "PAL");
    EXPECT_EQ(form.Combo2.text, "4:3 625 line (PAL)");
    EXPECT_EQ(form.Text1.text, "gap");
}

// TARNWICK_DRIVES lists drives separated by ':', and a name with a space ("empty drive") is
// accepted. The first folder holds the disc's IFO files but no title-set VOB, and the second is
// empty, so only the third qualifies. The third is returned with a trailing "/". Without it, no
// drive qualifies and the button shows one message.
TEST(DiscScan, OnlyTheLaterFolderOfTheDriveTableQualifies)
{
    const auto dir = testenv::freshDir("drivetable");
    // An earlier "drive" whose VIDEO_TS holds the disc's IFO files but no title-set VOB.
    fs::create_directories(dir / "first" / "VIDEO_TS");
    for (const auto &e : fs::directory_iterator(testenv::disc("pal169") / "VIDEO_TS"))
        if (e.path().extension() == ".IFO")
            fs::copy_file(e.path(), dir / "first" / "VIDEO_TS" / e.path().filename());
    fs::create_directories(dir / "empty drive");
    const std::string later = testenv::disc("ntsc43").string();
    ::setenv("TARNWICK_DRIVES", ((dir / "first").string() + ":" + (dir / "empty drive").string() + ":" + later).c_str(),
             1);
    DiscPlatform platform;
    EXPECT_EQ(tw::FindDvdDrive(platform), later + "/");
    EXPECT_EQ(tw::ReadVolumeLabel(platform), "ntsc43");
    ::setenv("TARNWICK_DRIVES", ((dir / "first").string() + ":" + (dir / "empty drive").string()).c_str(), 1);
    tw::MainForm form(platform);
    // The button returns 0 when no drive qualifies, and no scan takes place.
    EXPECT_EQ(tw::ScanDvdButton(form), 0);
    EXPECT_EQ(platform.messages, std::vector<std::string>{"No DVD Disc Found"});
    ::unsetenv("TARNWICK_DRIVES");
    fs::remove_all(dir);
}

} // namespace
