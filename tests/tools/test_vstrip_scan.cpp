// SPDX-License-Identifier: GPL-3.0-or-later
// vStrip's chain listing and chain description, checked against lsdvd and ffprobe on the
// generated discs, and its answers to missing or damaged IFO files.
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::run;

namespace {

// Path of the program under test, taken from the test environment's application directory.
std::string vstrip()
{
    return (testenv::appDir() / "vStrip").string();
}

// The VTS number is zero-padded to two digits: vts 1 gives VIDEO_TS/VTS_01_0.IFO on the named
// disc.
std::string ifoOf(const std::string &disc, int vts)
{
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", vts);
    return (testenv::disc(disc) / "VIDEO_TS" / name).string();
}

struct LsAudio {
    std::string lang, format;
    int channels = 0;
};
// One lsdvd title. length is in seconds, and aspect is rewritten as "16:9" so it can be found in
// vStrip's video line.
struct LsTitle {
    int vts = 0, ttn = 0;
    double length = 0;
    std::string format, aspect;
    std::vector<LsAudio> audio;
};

// lsdvd's human-readable report (-x) of a disc, title by title.
std::vector<LsTitle> lsdvdTitles(const std::string &disc)
{
    auto r = run({"/usr/bin/lsdvd", "-x", testenv::disc(disc).string()});
    std::vector<LsTitle> titles;
    std::smatch m;
    // lsdvd prints a length as h:mm:ss.fff, so "00:00:20.020" becomes 0*3600 + 0*60 + 20.02 =
    // 20.02 s.
    static const std::regex title(R"(^Title: (\d+), Length: (\d+):(\d+):(\d+\.\d+))");
    static const std::regex vts(R"(VTS: (\d+), TTN: (\d+), FPS: [0-9.]+, Format: (\w+), Aspect ratio: (\d+)/(\d+))");
    static const std::regex audio(R"(Audio: \d+, Language: (\S+) .*Format: (\w+) *, .*Channels: (\d+))");
    for (const auto &l : lines(r.out)) {
        if (std::regex_search(l, m, title)) {
            LsTitle t;
            t.length = std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stod(m[4]);
            titles.push_back(t);
        } else if (!titles.empty() && std::regex_search(l, m, vts)) {
            titles.back().vts = std::stoi(m[1]);
            titles.back().ttn = std::stoi(m[2]);
            titles.back().format = m[3];
            titles.back().aspect = std::string(m[4]) + ":" + std::string(m[5]);
        } else if (!titles.empty() && std::regex_search(l, m, audio)) {
            titles.back().audio.push_back({m[1], m[2], std::stoi(m[3])});
        }
    }
    return titles;
}

struct Description {
    // Chain number mapped to its length in seconds, taken from vStrip's chain list.
    std::map<int, double> chainSeconds;
    std::string video;
    std::vector<std::string> audio;
};

Description describe(const std::string &ifo, int chain)
{
    // The IFO is passed both as a plain argument and after -i, the same form the tests below use,
    // and -p selects the chain to describe. The exit code is checked with EXPECT, so the output is
    // still parsed when it fails.
    auto r = run({vstrip(), ifo, "-i" + ifo, "-p" + std::to_string(chain)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Description d;
    std::smatch m;
    // Lengths are in hundredths: "  2. Length: 00:00:08.00 " gives chain 2 → 8.0 s, and
    // "00:00:20.02" gives 20 + 2/100.
    static const std::regex chainLine(R"(^\s*(\d+)\. Length: (\d\d):(\d\d):(\d\d)\.(\d\d) )");
    auto ls = lines(r.out);
    for (size_t i = 0; i < ls.size(); ++i) {
        if (std::regex_search(ls[i], m, chainLine))
            d.chainSeconds[std::stoi(m[1])] =
                std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4]) + std::stoi(m[5]) / 100.0;
        // The video description is the single line right after "Video:".
        if (ls[i] == "Video:" && i + 1 < ls.size())
            d.video = ls[i + 1];
        // Audio lines run from "Audio:" up to "SubPicture:", or to the end of the output if that
        // line is missing.
        if (ls[i] == "Audio:")
            for (size_t k = i + 1; k < ls.size() && ls[k] != "SubPicture:"; ++k)
                d.audio.push_back(ls[k]);
    }
    return d;
}

// The text after its first line ("" when it has no line break).
std::string afterFirstLine(const std::string &text)
{
    const size_t eol = text.find('\n');
    return eol == std::string::npos ? std::string() : text.substr(eol + 1);
}

std::string upper(std::string s)
{
    // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
    // which would be undefined.
    for (auto &c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

} // namespace

TEST(VStripScan, DescriptionOfPal169ChainOneIsExact)
{
    const std::string ifo = ifoOf("pal169", 1);
    auto r = run({vstrip(), ifo, "-i" + ifo, "-p1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The chain's size in sectors closes it; the authoring decides the count.
    const size_t sectors = r.out.rfind("Sectors: ");
    ASSERT_NE(sectors, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, sectors), "vStrip (Tarnwick) - " + ifo +
                                            "\n"
                                            "Program Chain(s):\n"
                                            "  1. Length: 00:00:20.00 Cells: 4 Programs: 4\n"
                                            "  2. Length: 00:00:08.00 Cells: 1 Programs: 1\n"
                                            "Scanning program chain 1\n"
                                            "Video:\n"
                                            "  PAL 16:9 720x576 25fps\n"
                                            "Audio:\n"
                                            "  0:0xBD 0x80 AC3 2ch 48kHz en\n"
                                            "  1:0xC0 MPEG 2ch 48kHz de\n"
                                            "SubPicture:\n"
                                            "Chapters:\n"
                                            "  1. Start: 00:00:00.00 Length: 00:00:04.80\n"
                                            "  2. Start: 00:00:04.80 Length: 00:00:05.40\n"
                                            "  3. Start: 00:00:10.20 Length: 00:00:04.80\n"
                                            "  4. Start: 00:00:15.00 Length: 00:00:05.00\n");
    // The offset 9 skips "Sectors: ". The check then requires digits followed by exactly one
    // newline: find_first_not_of must land on the last character, which is that '\n'.
    const std::string count = r.out.substr(sectors + 9);
    EXPECT_TRUE(count.size() > 1 && count.back() == '\n' && count.find_first_not_of("0123456789") == count.size() - 1)
        << r.out;
    // 20 s of picture and two sound tracks take some megabytes.
    EXPECT_GT(std::stoll(count), 1000);
}

TEST(VStripScan, ListingEndsWithScanningLineAndPrintsNothingElse)
{
    const std::string ifo = ifoOf("ntsc43", 2);
    auto r = run({vstrip(), ifo, "-i" + ifo});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "vStrip (Tarnwick) - " + ifo +
                         "\n"
                         "Program Chain(s):\n"
                         "  1. Length: 00:00:20.02 Cells: 3 Programs: 3\n" // 600 frames x 1001/30000 s
                         "Scanning finished: 1 program chain(s)\n");
    EXPECT_EQ(r.err, "");
}

// Every title lsdvd reports: the chain's length (within one frame: lsdvd counts NTSC frames at
// 1/29.97 s inside the whole seconds it takes as they stand), video standard, aspect and the
// audio streams (count, format, language, channels) agree.
TEST(VStripScan, AgreesWithLsdvd)
{
    // The chain number vStrip is asked for is lsdvd's TTN, and the IFO is chosen by lsdvd's VTS.
    for (const std::string disc : {"pal169", "ntsc43", "noaudio"}) {
        auto titles = lsdvdTitles(disc);
        ASSERT_FALSE(titles.empty()) << disc;
        for (const auto &t : titles) {
            SCOPED_TRACE(disc + " VTS " + std::to_string(t.vts) + " TTN " + std::to_string(t.ttn));
            auto d = describe(ifoOf(disc, t.vts), t.ttn);
            ASSERT_TRUE(d.chainSeconds.count(t.ttn));
            // The tolerance is one NTSC frame (1001/30000 ≈ 0.0334 s) plus 0.005 for vStrip
            // rounding to hundredths.
            EXPECT_NEAR(d.chainSeconds[t.ttn], t.length, 1001.0 / 30000 + 0.005);
            EXPECT_NE(d.video.find(t.format), std::string::npos) << d.video;
            EXPECT_NE(d.video.find(t.aspect), std::string::npos) << d.video;
            ASSERT_EQ(d.audio.size(), t.audio.size());
            for (size_t i = 0; i < t.audio.size(); ++i) {
                const auto &a = d.audio[i];
                std::string fmt = upper(t.audio[i].format);
                // Any lsdvd format that starts with MPEG, once uppercased, is compared as plain
                // "MPEG", the way vStrip names it.
                if (fmt.rfind("MPEG", 0) == 0)
                    fmt = "MPEG";
                // The line must start with two spaces, the stream index and a colon; taking four
                // characters assumes single-digit indexes.
                EXPECT_EQ(a.substr(0, 4), "  " + std::to_string(i) + ":") << a;
                EXPECT_NE(a.find(" " + fmt + " "), std::string::npos) << a;
                EXPECT_NE(a.find(" " + std::to_string(t.audio[i].channels) + "ch "), std::string::npos) << a;
                // The last three characters must be a space followed by lsdvd's language code, so
                // that code must be two characters long.
                EXPECT_EQ(a.substr(a.size() - 3), " " + t.audio[i].lang) << a;
                // "DTS" must appear in the line exactly when lsdvd calls the stream DTS.
                EXPECT_EQ(a.find("DTS") != std::string::npos, fmt == "DTS") << a;
            }
        }
    }
}

// The stream ids of the description are the ones the VOB files really carry (ffprobe);
// private-stream ids are shown after 0xBD, MPEG audio on its own.
TEST(VStripScan, AudioStreamIdsExistInTheVobs)
{
    struct Case {
        std::string disc;
        int vts;
        std::vector<std::string> ids;
    };
    // The ids are written as vStrip prints them: a private stream as 0xBD plus its substream id,
    // MPEG audio as its own id.
    const std::vector<Case> cases = {
        {"pal169", 1, {"0xBD 0x80", "0xC0"}},
        {"pal169", 2, {"0xBD 0xA0"}},
        {"ntsc43", 2, {"0xBD 0x80", "0xC0"}},
    };
    for (const auto &c : cases) {
        auto d = describe(ifoOf(c.disc, c.vts), 1);
        ASSERT_EQ(d.audio.size(), c.ids.size());
        const std::string vob =
            (testenv::disc(c.disc) / "VIDEO_TS" / ("VTS_0" + std::to_string(c.vts) + "_1.VOB")).string();
        auto probe = run({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=id", "-of", "csv=p=0", vob});
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_NE(d.audio[i].find(c.ids[i] + " "), std::string::npos) << d.audio[i];
            // The last two hex digits give ffprobe's form. "0xBD 0x80" (longer than 4) is probed
            // as "0x80", while "0xC0" is probed as "0x1C0".
            const std::string id = c.ids[i].substr(c.ids[i].size() - 2);
            const std::string probed = c.ids[i].size() > 4 ? "0x" + id : "0x1" + id;
            std::string lowerProbe = probe.out;
            // Both sides are uppercased because the case of ffprobe's hex digits is not fixed. The
            // newline ties the match to the end of a CSV line.
            EXPECT_NE(upper(lowerProbe).find(upper(probed) + "\n"), std::string::npos) << probe.out;
        }
    }
    // ntsc43 chain 1: the DTS line says DTS, and its id sits in the DTS range
    auto d = describe(ifoOf("ntsc43", 1), 1);
    std::string dts;
    for (auto &a : d.audio)
        if (a.find("DTS") != std::string::npos)
            dts = a;
    // The DTS check runs only when the discs directory has a .dts file starting with '1'; if the
    // file is missing, readAll gives "" and the check is skipped.
    const bool discHasDts = tooltest::readAll(testenv::discsDir() / ".dts").rfind('1', 0) == 0;
    if (discHasDts) {
        EXPECT_NE(dts.find("0xBD 0x88 DTS"), std::string::npos) << dts;
    }
}

TEST(VStripScan, FileNamesAreFoundWithoutRegardToCase)
{
    // Lowercase directory and file names on a disc stored in uppercase; vStrip must still find the
    // IFO and its streams.
    const std::string ifo = (testenv::disc("pal169") / "video_ts" / "vts_02_0.ifo").string();
    auto r = run({vstrip(), ifo, "-i" + ifo, "-p1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  0:0xBD 0xA0 LPCM 2ch 48kHz fr\n"), std::string::npos) << r.out;
}

TEST(VStripScan, TitleSetWithGapListsItsOwnChains)
{
    // VTS 3 of the "gap" disc must list only its own single chain of exactly 16 s, with two audio
    // streams.
    auto d = describe(ifoOf("gap", 3), 1);
    EXPECT_EQ(d.chainSeconds.size(), 1u);
    EXPECT_DOUBLE_EQ(d.chainSeconds[1], 16.0);
    EXPECT_EQ(d.audio.size(), 2u);
}

// Missing, damaged and wrong inputs: a message on standard error, no chain lines, non-zero exit.
TEST(VStripScan, BrokenInputsGiveMessageAndNoChainLines)
{
    const fs::path dir = testenv::freshDir("vstrip-broken");
    const std::string good = ifoOf("pal169", 1);
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Keeps only the first 3000 bytes of a good IFO; the garbage file below is 8192 identical
        // bytes.
        std::ofstream(dir / "VTS_01_0.IFO", std::ios::binary) << bytes.substr(0, 3000); // truncated
        std::string garbage(8192, '\x5a');
        std::ofstream(dir / "VTS_02_0.IFO", std::ios::binary) << garbage;
        std::ofstream(dir / "VTS_03_0.IFO", std::ios::binary) << ""; // empty
        // no backups here: a damaged IFO with a good backup is read from it (test below)
    }
    struct Case {
        std::vector<std::string> args;
        int minExit;
    };
    // minExit 1 is for bad input; the unknown option -zz must exit with 2 or more.
    const std::vector<Case> cases = {
        {{(dir / "VTS_01_0.IFO").string(), "-i" + (dir / "VTS_01_0.IFO").string()}, 1},
        {{(dir / "VTS_02_0.IFO").string(), "-i" + (dir / "VTS_02_0.IFO").string(), "-p1"}, 1},
        {{(dir / "VTS_03_0.IFO").string(), "-i" + (dir / "VTS_03_0.IFO").string()}, 1},
        {{(dir / "VTS_09_0.IFO").string(), "-i" + (dir / "VTS_09_0.IFO").string()}, 1}, // missing
        {{good, "-i" + good, "-p7"}, 1},                                                // no chain 7
        {{"-i" + (testenv::disc("pal169") / "VIDEO_TS" / "VTS_01_1.VOB").string()}, 1}, // not an IFO
        {{good, "-i" + good, "-zz"}, 2},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{vstrip()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run(argv);
        // The last argument tells the failing case apart in the test output.
        SCOPED_TRACE(c.args.back());
        EXPECT_GE(r.exitCode, c.minExit);
        EXPECT_EQ(r.out.find("Length:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Program Chain(s):"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("vStrip: "), std::string::npos) << r.err;
    }
    fs::remove_all(dir);
}

// A damaged IFO is read from its backup (the same tables, as players do), and the listing is the
// good one; when the backup is damaged too the message names both files. The chain table that
// claims 300 chains once crashed libdvdread; no case leaves a temporary folder behind.
TEST(VStripScan, DamagedIfoIsReadFromItsBackupOrNamedWithIt)
{
    const fs::path dir = testenv::freshDir("vstrip-bup");
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    const fs::path source = testenv::disc("pal169") / "VIDEO_TS";
    std::string bytes;
    {
        std::ifstream in(source / "VTS_01_0.IFO", std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // Reads a big-endian 32-bit value at a byte offset of the good IFO.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    };
    // The value at 0xCC is a sector number. Times 2048 bytes per sector, it gives the byte offset
    // of the program chain table (value 3 → byte 6144).
    const size_t pgcit = size_t(be32(0xCC)) * 2048;
    std::string chains300 = bytes;
    // The table's first two bytes hold the chain count, big-endian; 300 is written as 0x01, 0x2C.
    chains300[pgcit] = char(300 >> 8);
    chains300[pgcit + 1] = char(300 & 0xFF);
    std::string random(bytes.size(), '\0');
    // A fixed formula fills the bytes, so the "random" file is the same on every run and a failure
    // can be repeated.
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = char((i * 2654435761u) >> 13);
    std::string zeroedTable = bytes;
    // Zeroes one whole sector starting at the table, so the table reads as empty.
    std::fill(zeroedTable.begin() + long(pgcit), zeroedTable.begin() + long(pgcit) + 2048, '\0');
    struct Damage {
        std::string name, bytes, why;
    };
    const std::vector<Damage> damages = {
        {"truncated", bytes.substr(0, 3000), "the program chain table lies outside the file"},
        {"zeroed", std::string(bytes.size(), '\0'), "no DVDVIDEO-VTS mark"},
        {"zeroed table", zeroedTable, "the program chain table is empty"},
        {"random", random, "no DVDVIDEO-VTS mark"},
        {"300 chains", chains300, "claims 300 chains"},
        {"a folder", "", "is a folder, not a file"},
    };
    // A baseline listing from the undamaged disc; every recovered run must match it after its
    // first line.
    const auto good =
        run({vstrip(), (source / "VTS_01_0.IFO").string(), "-i" + (source / "VTS_01_0.IFO").string(), "-p1"});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    ASSERT_NE(afterFirstLine(good.out), "");
    // TARNWICK_SCRATCH sends vStrip's temporary folders into scratch, which must still be empty
    // after each damage case.
    const std::string env = "TARNWICK_SCRATCH=" + scratch.string();
    for (const auto &d : damages) {
        SCOPED_TRACE(d.name);
        const fs::path disc = dir / "VIDEO_TS";
        // Rebuilt for each damage case, so no IFO or backup left by the previous case can be read.
        fs::remove_all(disc);
        fs::create_directories(disc);
        if (d.name == "a folder")
            fs::create_directory(disc / "VTS_01_0.IFO");
        else
            std::ofstream(disc / "VTS_01_0.IFO", std::ios::binary) << d.bytes;
        const std::string ifo = (disc / "VTS_01_0.IFO").string();
        // With a good backup: the good listing and description, and a note on standard error.
        fs::copy_file(source / "VTS_01_0.BUP", disc / "VTS_01_0.BUP");
        auto r = run({vstrip(), ifo, "-i" + ifo, "-p1"}, {env});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The first line names the IFO path, which differs from the source disc's, so only the
        // lines after it are compared.
        EXPECT_EQ(afterFirstLine(r.out), afterFirstLine(good.out));
        EXPECT_NE(r.err.find("the IFO file " + ifo + " is damaged ("), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(d.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("its backup VTS_01_0.BUP was read instead"), std::string::npos) << r.err;
        // With the backup damaged the same way (or missing): both named, no listing.
        fs::remove(disc / "VTS_01_0.BUP");
        // The backup was removed just above, so this run must fail with the message that no backup
        // exists.
        r = run({vstrip(), ifo, "-i" + ifo}, {env});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("and it has no backup VTS_01_0.BUP"), std::string::npos) << r.err;
        // The folder case has no bytes to write, so it skips the damaged-backup run.
        if (d.name != "a folder") {
            std::ofstream(disc / "VTS_01_0.BUP", std::ios::binary) << d.bytes;
            r = run({vstrip(), ifo, "-i" + ifo}, {env});
            EXPECT_EQ(r.exitCode, 1);
            const size_t too = r.err.find("and its backup VTS_01_0.BUP is damaged too (");
            ASSERT_NE(too, std::string::npos) << r.err;
            // The reason is searched for after the "damaged too" message, so it must be the
            // backup's reason and not only the IFO's.
            EXPECT_NE(r.err.find(d.why, too), std::string::npos) << r.err;
        }
        EXPECT_TRUE(fs::is_empty(scratch)) << "a temporary folder was left behind";
    }
    fs::remove_all(dir);
}

TEST(VStripScan, HelpDocumentsTheOptions)
{
    auto r = run({vstrip(), "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // The help text must name every option and the scratch environment variable.
    for (const char *opt :
         {"-i<IFO>", "-p<n>", "-2!p<n>", "-o<file>", "-$<MB>", "-!o<file>", "-!do<file>", "TARNWICK_SCRATCH"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}
