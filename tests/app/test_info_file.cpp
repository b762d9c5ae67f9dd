// SPDX-License-Identifier: GPL-3.0-or-later
// The info file: its bytes as the rip writes it, loading it with Command7, and the refusal of
// files that cannot be taken apart (nothing changes then).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/handlers.h"
#include "app/info_file.h"
#include "app/main_form.h"
#include "run/info_file_writer.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// A valid first line of an info file whose braces hold 6320 s, with a valid audio entry for line
// four below it.
const char *const kChain = "VTS(01) PRG(1) 01:45:20.00 {6320}";
const char *const kAudio = "1. 0xBD 0x80 AC3 2ch 48kHz en";

// Read in binary so CRLF line ends are compared exactly as written.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads it.
void write(const fs::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every text Command7 may change, with the two lists.
std::string snapshot(const MainForm &f)
{
    // Each listed control adds its name, its text and every list item, so any change to a text or
    // a list changes the string. Comparing before and after shows that a cancelled or refused load
    // left the window as it was.
    std::string s;
    for (const Control *c : {&f.Text3, &f.Chain, &f.Combo1, &f.Combo2, &f.Combo4, &f.Text1, &f.Text2,
                             &f.xvcd_video_bitrate, &f.xvcd_audio_bitrate}) {
        s += c->name + "=" + c->text + "|";
        for (const auto &i : c->items)
            s += i + ";";
        s += "\n";
    }
    return s;
}

} // namespace

// The file name is the given name upper-cased plus "_1.TWK". Its five lines (chain, format, aspect
// text, audio, name) each end in CRLF.
TEST(InfoFile, WrittenWithTheFiveTextsOfTheJob)
{
    const auto dir = testenv::freshDir("twk-write");
    ConversionJob job;
    job.chain = {1, 1, 632000, 4};
    job.format = VideoFormat::PAL;
    job.aspect = AspectRatio::Wide625;
    job.audio = *AudioFromEntry(kAudio);
    job.name = "Movie";
    write(dir / "MOVIE_1.TWK", "old");
    std::string error;
    ASSERT_TRUE(WriteInfoFile(job, dir.string(), "Movie", error)) << error;
    // Still one file: the existing "old" file was overwritten, not joined by a second one.
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(slurp(dir / "MOVIE_1.TWK"), "VTS(01) PRG(1) 01:45:20.00 {6320}\r\nPAL\r\n16:9 625 line (PAL)\r\n"
                                          "1. 0xBD 0x80 AC3 2ch 48kHz en\r\nMovie\r\n");
    // A name with a path part is refused.
    EXPECT_FALSE(WriteInfoFile(job, dir.string(), "../Movie", error));
    // What the window reads back from it is the job again.
    ASSERT_EQ(ParseInfoFile(slurp(dir / "MOVIE_1.TWK")).lines,
              (std::vector<std::string>{kChain, "PAL", "16:9 625 line (PAL)", kAudio, "Movie"}));
    fs::remove_all(dir);
}

// The open dialog answers with the queued path. Loading sets the five boxes from the file's lines
// and clears the chain and audio lists so only the loaded entries remain. The output folder
// becomes the file's folder with a trailing "/", and the format list is reset to PAL and NTSC.
TEST(InfoFile, Command7LoadsTheRipBack)
{
    const auto dir = testenv::freshDir("twk-load");
    const fs::path twk = dir / "Movie_1.twk";
    write(twk, std::string(kChain) + "\r\n  PAL\r\n4:3\r\n" + kAudio + "\r\n Movie\r\n");
    FakePlatform p;
    MainForm form(p);
    form.Chain.items = {"VTS(01) PRG(2) 00:00:10.00 {10}"};
    form.Combo4.items = {"2. 0xC0 MPEG 2ch 48kHz de"};
    form.encodeing_type.text = "XVCD";
    form.xvcd_video_bitrate.text = "before";
    form.xvcd_audio_bitrate.text = "before";
    // Without a queued answer the fake dialog counts as cancelled, as the next test relies on.
    p.fileAnswers.push_back(twk.string());
    Command7_Click(form);

    ASSERT_EQ(p.openDialogs.size(), 1u);
    EXPECT_EQ(p.openDialogs[0].first, "Open TWK File For Input");
    // The info file's own filter, among those of the discs the dialog also takes.
    EXPECT_EQ(p.openDialogs[0].second,
              "Info File, DVD-Video or ISO Image (*.TWK, VIDEO_TS.IFO, *.ISO)|*.twk;VIDEO_TS.IFO;*.iso|"
              "Tarnwick Info File (*.TWK)|*.twk|DVD-Video Folder (VIDEO_TS.IFO)|VIDEO_TS.IFO|ISO Image (*.ISO)|*.iso");
    // No message means the file was accepted.
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(form.Text3.text, twk.string());
    EXPECT_EQ(form.Text2.text, dir.string() + "/");
    EXPECT_EQ(form.Chain.text, kChain);
    EXPECT_TRUE(form.Chain.items.empty());
    EXPECT_EQ(form.Combo1.text, "  PAL"); // taken as it is, blanks included
    EXPECT_EQ(form.Combo2.text, "4:3");   // a partial aspect text is accepted
    EXPECT_EQ(form.Combo4.text, kAudio);
    EXPECT_TRUE(form.Combo4.items.empty());
    EXPECT_EQ(form.Text1.text, " Movie");
    EXPECT_EQ(form.Combo1.items, (std::vector<std::string>{"PAL", "NTSC"}));
    // the bitrates follow the loaded chain: XVCD on one 74 min CD, 762570 KB over 6320 s is 965
    EXPECT_EQ(form.xvcd_video_bitrate.text, "837");
    EXPECT_EQ(form.xvcd_audio_bitrate.text, "128");
    fs::remove_all(dir);
}

// The dialog still opens once, but with no answer queued nothing changes and no message is shown.
TEST(InfoFile, CancelledDialogChangesNothing)
{
    FakePlatform p;
    MainForm form(p);
    const std::string before = snapshot(form);
    Command7_Click(form);
    EXPECT_EQ(p.openDialogs.size(), 1u);
    EXPECT_EQ(snapshot(form), before);
    EXPECT_TRUE(p.messages.empty());
}

// LF-only ends, CRLF with no end after the last line, and lines past the fifth are all accepted.
// An unknown format text and an empty aspect line also pass, so these cases show no check on lines
// two and three.
TEST(InfoFile, AcceptedLineEndsAndLastLineWithoutEnd)
{
    for (const std::string &bytes : {std::string(kChain) + "\nNTSC\n16:9 Display\n" + kAudio + "\nFilm\n",
                                     std::string(kChain) + "\r\nNTSC\r\n16:9 Display\r\n" + kAudio + "\r\nFilm",
                                     std::string(kChain) + "\r\nSECAM\r\n\r\n" + kAudio + "\r\nFilm\r\nextra\r\n"}) {
        const InfoFileLines r = ParseInfoFile(bytes);
        EXPECT_EQ(r.error, "") << bytes;
        // ASSERT so lines[4] is only read when five lines came back.
        ASSERT_EQ(r.lines.size(), 5u);
        EXPECT_EQ(r.lines[4], "Film");
    }
}

// Each case overwrites the same file and uses a fresh window, so a refusal in one case cannot
// affect the next.
TEST(InfoFile, RefusedFilesChangeNothing)
{
    // Valid second and third lines, so each case below differs from a good file only in the part
    // it names.
    const std::string ok2to4 = "PAL\r\n4:3 Display\r\n";
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"four lines", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\n"},
        {"placeholder chain", "No DVD/VOB\r\n" + ok2to4 + kAudio + "\r\nMovie\r\n"},
        {"chain length not a number", "VTS(01) PRG(1) 00:10:05.12 {abc}\r\n" + ok2to4 + kAudio + "\r\nMovie\r\n"},
        {"title set not a number", "VTS(../x) PRG(1) 00:10:05.12 {605.12}\r\n" + ok2to4 + kAudio + "\r\nMovie\r\n"},
        {"chain without braces", "VTS(01) PRG(1) 00:10:05.12\r\n" + ok2to4 + kAudio + "\r\nMovie\r\n"},
        {"audio placeholder", std::string(kChain) + "\r\n" + ok2to4 + "No Audio\r\nMovie\r\n"},
        {"audio id not hexadecimal", std::string(kChain) + "\r\n" + ok2to4 + "1. 0xZZ AC3\r\nMovie\r\n"},
        {"name with a path", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\n../../etc/Movie\r\n"},
        {"name with a separator", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\nrips/Movie\r\n"},
        {"empty name", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\n\r\n"},
        {"name with a control character", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\nMo\tvie\r\n"},
        {"name that is a dot", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\n.\r\n"},
        // five good lines at the start of a large file (a film chosen by mistake): not read whole
        {"too large", std::string(kChain) + "\r\n" + ok2to4 + kAudio + "\r\nMovie\r\n" + std::string(1 << 20, 'x')},
    };
    const auto dir = testenv::freshDir("twk-refuse");
    for (const auto &c : cases) {
        const fs::path twk = dir / "Movie_1.twk";
        write(twk, c.bytes);
        FakePlatform p;
        MainForm form(p);
        const std::string before = snapshot(form);
        p.fileAnswers.push_back(twk.string());
        Command7_Click(form);
        EXPECT_EQ(snapshot(form), before) << c.what;
        // Exactly one message per refusal; rfind with start 0 checks that the message begins with
        // the fixed title, CR, the path and CR.
        ASSERT_EQ(p.messages.size(), 1u) << c.what;
        EXPECT_EQ(p.messages[0].rfind("That Info File Can Not Be Used\r" + twk.string() + "\r", 0), 0u) << c.what;
    }
    // A file that cannot be read: a folder in its place, and a file that is gone.
    for (const fs::path &bad : {dir / "Folder_1.twk", dir / "Gone_1.twk"}) {
        // Only the folder is created; Gone_1.twk is never written, so opening it fails.
        if (bad.filename() == "Folder_1.twk")
            fs::create_directories(bad);
        FakePlatform p;
        MainForm form(p);
        const std::string before = snapshot(form);
        p.fileAnswers.push_back(bad.string());
        Command7_Click(form);
        EXPECT_EQ(snapshot(form), before) << bad;
        EXPECT_EQ(p.messages, std::vector<std::string>{InfoFileRefusedMessage(bad.string(), "It could not be read.")});
    }
    fs::remove_all(dir);
}
