// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder batch list: whole files against expected files, the part table, the blocks'
// line counts, quoting and the values that stop the writer.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "encode/encoder_batch.h"
#include "encode/encoder_blocks.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Binary mode keeps the CR LF endings intact for comparison. A file that cannot be opened gives an
// empty string, which expectedBatch reports.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Expected files are kept with a '|' after the last character of every line (so that the
// trailing blanks are visible and safe from editors); the real file has CR LF there.
std::string expectedBatch(const std::string &name)
{
    const std::string text = readFile(testenv::sourceDir() / "tests/encode/data" / (name + ".tbe.txt"));
    EXPECT_FALSE(text.empty()) << name;
    std::string out;
    std::istringstream in(text);
    std::string line;
    // getline drops the '\n'; the trailing '|' is then replaced by CR LF, so "Job.X = 1 |" becomes
    // "Job.X = 1 \r\n".
    while (std::getline(in, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '|') << name << ": " << line;
        line.pop_back();
        out += line + "\r\n";
    }
    return out;
}

// The parametrised cases build their source and output paths under this folder, so the expected
// files contain these exact paths.
const std::string kDir = "/home/ann/Movies";

// One row holds the window's texts as the user sees them. `expected` names the data file under
// tests/encode/data, and `parts` is the part count the writer must report.
struct WindowCase {
    const char *expected;
    const char *type, *chain, *split, *amount, *video, *audio;
    const char *format, *aspect, *speed;
    int parts;
};
// gtest prints a failing parameter by its expected file name instead of its raw bytes.
void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.expected;
}

class BatchFiles : public ::testing::TestWithParam<WindowCase> {};

// The file split by the first character of its text, as the list's texts begin ('N', '7', '8', '9').
FileSplit splitOf(const std::string &text)
{
    // Only the first character matters: "74min 650MB CD-R" gives Min74, and both "No Split (1 File
    // Output)" and an empty text give None.
    switch (text.empty() ? 'N' : text[0]) {
    case '7':
        return FileSplit::Min74;
    case '8':
        return FileSplit::Min80;
    case '9':
        return FileSplit::Min99;
    default:
        return FileSplit::None;
    }
}

TEST_P(BatchFiles, WholeFileAsExpected)
{
    const WindowCase &c = GetParam();
    EncoderBatchInput in;
    // The optional is dereferenced unchecked, so every row's type must parse, the padded " VCD "
    // included.
    in.type = *ParseEncoderType(c.type);
    // The seconds are read from after '{': "01:40:00.50 {6000.5}" leaves "6000.5}", and stod stops
    // at the '}' to give 6000.5.
    in.chainSeconds = std::stod(std::string(c.chain).substr(std::string(c.chain).find('{') + 1));
    in.split = splitOf(c.split);
    // stoi skips leading blanks and stops at the trailing one, so " 2 " gives 2.
    in.cdCount = std::stoi(c.amount);
    in.videoKbits = std::stoll(c.video);
    in.audioKbits = std::stoll(c.audio);
    in.format = ParseVideoFormat(c.format);
    in.videoSource = kDir + "/riped.d2v";
    in.audioSource = kDir + "/riped.wav";
    in.outputBase = kDir + "/Movie";
    in.aspectRatio = c.aspect;
    in.motionSearchSpeed = c.speed;
    const fs::path dir = testenv::freshDir("batch-file");
    const auto r = writeEncoderBatchFile(in, encoderBatchPath(dir.string()));
    ASSERT_TRUE(r.parts.has_value()) << r.error;
    EXPECT_EQ(*r.parts, c.parts);
    EXPECT_TRUE(r.written) << r.error;
    // With no differently cased list in the fresh folder, the file is CurrentBatch.tbe in that
    // folder.
    EXPECT_EQ(r.path, dir.string() + "/CurrentBatch.tbe");
    EXPECT_EQ(readFile(r.path), expectedBatch(c.expected));
    fs::remove_all(dir);
}

// Each instance is named after its expected file, e.g.
// Files/BatchFiles.WholeFileAsExpected/vcd_pal_one_part.
INSTANTIATE_TEST_SUITE_P(
    Files, BatchFiles,
    ::testing::Values(
        WindowCase{"vcd_pal_one_part", "VCD", "VTS(01) PRG(1) 01:40:00.50 {6000.5}", "No Split (1 File Output)", "1",
                   "1150", "224", "PAL", "3", "MPEGVideoEncoder_MotionSearchSpeed_Normal", 1},
        WindowCase{"vcd_pal_split7_two_parts", " VCD ", "VTS(01) PRG(1) 01:12:00.01 {4320.01}", "74min 650MB CD-R", "1",
                   "1150", "224", "PAL", "", "MPEGVideoEncoder_MotionSearchSpeed_Fast", 2},
        WindowCase{"xvcd_ntsc_two_cds", "XVCD", "VTS(02) PRG(3) 01:23:20.50 {5000.5}", "No Split (1 File Output)",
                   " 2 ", "1810", "224", "NTSC", "12", "MPEGVideoEncoder_MotionSearchSpeed_Normal", 2},
        WindowCase{"svcd_pal_one_part", "SVCD", "VTS(01) PRG(1) 01:40:00.00 {6000}", "No Split (1 File Output)", "1",
                   "2520", "224", "PAL", "8", "MPEGVideoEncoder_MotionSearchSpeed_HighCQ", 1},
        WindowCase{"xsvcd_ntsc_audio160", "XSVCD", "VTS(01) PRG(1) 00:50:00.00 {3000}", "74min 650MB CD-R", "1", "2520",
                   "160", "NTSC", "14", "MPEGVideoEncoder_MotionSearchSpeed_Slow", 1}),
    [](const auto &info) { return std::string(info.param.expected); });

// Profile blocks have 114 lines for the VCD types and 123 for the SVCD types. Source and job
// blocks have 87 lines for the VCD types, and 92 (PAL) or 93 (NTSC) for the SVCD types. Only XVCD
// and XSVCD have lines ending in a blank, three of them.
TEST(EncoderBlocks, LineCountsAndTrailingBlanks)
{
    struct C {
        EncoderType type;
        bool ntsc;
        size_t profile, blocks;
    };
    for (const C c : {C{EncoderType::VCD, false, 114, 87}, C{EncoderType::VCD, true, 114, 87},
                      C{EncoderType::XVCD, false, 114, 87}, C{EncoderType::XVCD, true, 114, 87},
                      C{EncoderType::SVCD, false, 123, 92}, C{EncoderType::SVCD, true, 123, 93},
                      C{EncoderType::XSVCD, false, 123, 92}, C{EncoderType::XSVCD, true, 123, 93}}) {
        ProfileValues p;
        p.type = c.type;
        p.ntsc = c.ntsc;
        p.motionSearchSpeed = "MPEGVideoEncoder_MotionSearchSpeed_Normal";
        p.videoBitrate = 2000000;
        p.audioBitrate = 224000;
        const auto lines = profileBlock(p);
        EXPECT_EQ(lines.size(), c.profile);
        const bool x = c.type == EncoderType::XVCD || c.type == EncoderType::XSVCD;
        int trailing = 0;
        for (const auto &l : lines)
            trailing += !l.empty() && l.back() == ' ';
        EXPECT_EQ(trailing, x ? 3 : 0);
        SourceJobValues s;
        s.type = c.type;
        s.ntsc = c.ntsc;
        EXPECT_EQ(sourceAndJobBlocks(s).size(), c.blocks);
    }
}

// An XVCD NTSC profile is labelled '$$VCD_NTSC' but uses the "Illegal" VideoCD stream type. Its
// bitrate and channel-mode lines carry a trailing blank.
TEST(EncoderBlocks, XvcdNtscProfileValues)
{
    ProfileValues p;
    p.type = EncoderType::XVCD;
    p.ntsc = true;
    p.motionSearchSpeed = "MPEGVideoEncoder_MotionSearchSpeed_Normal";
    p.videoBitrate = 2000000;
    p.channelMode = 0;
    p.audioBitrate = 224000;
    const auto l = profileBlock(p);
    EXPECT_EQ(l.front(), "JOB.MPEG.Text = '$$VCD_NTSC'");
    EXPECT_NE(std::find(l.begin(), l.end(), "JOB.MPEG.Video.CBR_BitRate = 2000000 "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "JOB.MPEG.Audio.ChannelMode = 0 "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(),
                        "JOB.MPEG.System.StreamType = MPEGSystemEncoder_StreamType_MPEG1_VideoCD_Illegal"),
              l.end());
    EXPECT_NE(
        std::find(l.begin(), l.end(), "JOB.MPEG.Video.MotionSearchSpeed = MPEGVideoEncoder_MotionSearchSpeed_Normal"),
        l.end());
}

// All inputs share 1810 and 192 kbit/s, PAL and /m/Movie. An unparsable type falls back to DVD,
// which the writer refuses.
EncoderBatchInput input(const std::string &type, double seconds, const std::string &split, int amount = 1)
{
    EncoderBatchInput in;
    in.type = ParseEncoderType(type).value_or(EncoderType::DVD);
    in.chainSeconds = seconds;
    in.split = splitOf(split);
    in.cdCount = amount;
    in.videoKbits = 1810;
    in.audioKbits = 192;
    in.format = VideoFormat::PAL;
    in.outputBase = "/m/Movie";
    return in;
}

TEST(EncoderBatchPlan, PartCountAndLength)
{
    struct C {
        const char *type;
        const char *split;
        double seconds;
        int parts;
        long long length;
    };
    // Parts are the seconds divided by a per-split limit, rounded up and capped. VCD limits are
    // 4320, 4680 and 5820 with at most 4 parts; SVCD limits are 2160, 2340 and 2880 with at most
    // 6, or 5 for the 99-minute split. The part length is seconds over parts, rounded half to even
    // (11000/6 gives 1833). Without a split, or with 0 seconds at 74 minutes, the length is 0.
    const C cases[] = {
        {"VCD", "No Split (1 File Output)", 20000, 1, 0},
        {"SVCD", "No Split (1 File Output)", 20000, 1, 0},
        {"VCD", "7", 4320.00, 1, 4320},
        {"VCD", "7", 4320.01, 2, 2160},
        {"VCD", "7", 4321, 2, 2160},
        {"VCD", "7", 4323, 2, 2162}, // 2160.5, 2161.5: to even
        {"VCD", "7", 8640, 2, 4320},
        {"VCD", "7", 8640.01, 3, 2880},
        {"VCD", "7", 12960, 3, 4320},
        {"VCD", "7", 12960.01, 4, 3240},
        {"VCD", "7", 20000, 4, 5000},
        {"VCD", "7", 0, 1, 0},
        {"VCD", "8", 4680, 1, 4680},
        {"VCD", "8", 4680.01, 2, 2340},
        {"VCD", "8", 9360.01, 3, 3120},
        {"VCD", "8", 14040, 3, 4680},
        {"VCD", "8", 14040.01, 4, 3510},
        {"VCD", "9", 5820, 1, 5820},
        {"VCD", "9", 5820.01, 2, 2910},
        {"VCD", "9", 11640.01, 3, 3880},
        {"VCD", "9", 17460.01, 4, 4365},
        {"VCD", "9", 90000, 4, 22500},
        {"SVCD", "7", 2160, 1, 2160},
        {"SVCD", "7", 2160.01, 2, 1080},
        {"SVCD", "7", 6480.01, 4, 1620},
        {"SVCD", "7", 10800, 5, 2160},
        {"SVCD", "7", 10800.01, 6, 1800},
        {"SVCD", "7", 11000, 6, 1833},
        {"SVCD", "7", 50000, 6, 8333},
        {"SVCD", "8", 2340.01, 2, 1170},
        {"SVCD", "8", 11700, 5, 2340},
        {"SVCD", "8", 11700.01, 6, 1950},
        {"SVCD", "9", 2880, 1, 2880},
        {"SVCD", "9", 8640.01, 4, 2160},
        {"SVCD", "9", 11520, 4, 2880},
        {"SVCD", "9", 12000, 5, 2400},
        {"SVCD", "9", 40000, 5, 8000},
    };
    for (const C &c : cases) {
        const auto plan = planEncoderBatch(input(c.type, c.seconds, c.split));
        ASSERT_TRUE(plan.parts.has_value()) << c.type << " " << c.split << " " << c.seconds;
        EXPECT_EQ(*plan.parts, c.parts) << c.type << " " << c.split << " " << c.seconds;
        EXPECT_EQ(plan.partLength, c.length) << c.type << " " << c.split << " " << c.seconds;
    }
    // The X types take the count of CDs and never read the split.
    for (const char *type : {"XVCD", "XSVCD"}) {
        const auto plan = planEncoderBatch(input(type, 5000.5, "7", 2));
        EXPECT_EQ(plan.parts, 2);
        EXPECT_EQ(plan.partLength, 2500);
        EXPECT_EQ(plan.profile.audioBitrate, 192000);
        EXPECT_EQ(plan.profile.channelMode, 0); // 192 > 160
    }
}

TEST(EncoderBatchPlan, TimeRangesOverlapAtEachCut)
{
    const auto plan = planEncoderBatch(input("VCD", 20000, "74min 650MB CD-R"));
    ASSERT_EQ(plan.jobs.size(), 4u);
    // 20000 seconds in 4 parts cut at 5000, 10000 and 15000. Each cut is overlapped by 2 seconds
    // on both sides, and the last job's end is -1.
    const long long expected[4][2] = {{0, 5002}, {4998, 10002}, {9998, 15002}, {14998, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.jobs[i].startTime, expected[i][0]);
        EXPECT_EQ(plan.jobs[i].endTime, expected[i][1]);
        EXPECT_EQ(plan.jobs[i].outputFile, "/m/Movie_" + std::to_string(i + 1) + ".mpg");
    }
}

TEST(EncoderBatchFile, NamesWithQuotesAreDoubled)
{
    auto in = input("VCD", 100, "N");
    in.videoSource = "/m/Don't/riped.d2v";
    in.audioSource = "/m/Don't/riped.wav";
    in.outputBase = "/m/Don't/It's <a> & \"b\"";
    const auto plan = planEncoderBatch(in);
    const std::string text = encoderBatchText(in, plan);
    // A single quote inside a quoted value is doubled. <, & and " pass through unchanged, and each
    // line ends with a blank before CR LF.
    EXPECT_NE(text.find("             Video.SourceFileName = '/m/Don''t/riped.d2v' \r\n"), std::string::npos);
    EXPECT_NE(text.find("             Audio.SourceFileName = '/m/Don''t/riped.wav' \r\n"), std::string::npos);
    EXPECT_NE(text.find("         Job.OutputFileName = '/m/Don''t/It''s <a> & \"b\".mpg' \r\n"), std::string::npos);
}

TEST(EncoderBatchFile, InvalidValuesWriteNothing)
{
    const fs::path dir = testenv::freshDir("batch-invalid");
    const std::string path = (dir / "CurrentBatch.tbe").string();
    // Seeds an old list so each failing case can prove it left the file untouched.
    std::ofstream(path) << "earlier list";

    struct C {
        const char *what;
        EncoderBatchInput in;
        bool parts;
    };
    std::vector<C> cases;
    auto noSeconds = input("VCD", -1, "7");
    cases.push_back({"chain of no length", noSeconds, false});
    // For the X types a CD amount of 0, 6 or -1 is refused.
    for (int amount : {0, 6, -1})
        cases.push_back({"cd amount", input("XVCD", 5000, "N", amount), false});
    auto noVideo = input("XSVCD", 5000, "N");
    noVideo.videoKbits = 0;
    cases.push_back({"no video bitrate", noVideo, false});
    auto noAudio = input("XVCD", 5000, "N");
    noAudio.audioKbits = -5;
    cases.push_back({"no audio bitrate", noAudio, false});
    cases.push_back({"type DVD", input("DVD", 5000, "N"), false});
    auto noFormat = input("VCD", 5000, "7");
    noFormat.format = VideoFormat::Other;
    // Only the unknown video format still yields a part count; every other bad value fails before
    // planning finishes.
    cases.push_back({"format neither PAL nor NTSC", noFormat, true});

    for (const C &c : cases) {
        const auto r = writeEncoderBatchFile(c.in, path);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_EQ(r.parts.has_value(), c.parts) << c.what;
        EXPECT_EQ(readFile(path), "earlier list") << c.what;
    }
    // An unknown video format still gives the part count.
    EXPECT_EQ(writeEncoderBatchFile(noFormat, path).parts, 2);
    // The folder still holds only the seeded file, so no failed write left any other file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(EncoderBatchFile, MissingEncoderFolderWritesNothingButCountsParts)
{
    const fs::path dir = testenv::freshDir("batch-nofolder");
    // The TMPGEnc folder does not exist and must not be created; the part count (4320.01 seconds
    // over two parts) is still returned.
    const auto r = writeEncoderBatchFile(input("VCD", 4320.01, "7"), (dir / "TMPGEnc/CurrentBatch.tbe").string());
    EXPECT_EQ(r.parts, 2);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(fs::exists(dir / "TMPGEnc"));
    fs::remove_all(dir);
}

TEST(EncoderBatchFile, ReplacesAListWhoseNameDiffersInCase)
{
    FakePlatform platform;
    // A list already stored under a lower-case name is the one the path points to, rather than a
    // second file beside it.
    std::ofstream(fs::path(platform.scratchValue) / "currentbatch.tbe") << "old";
    EXPECT_EQ(encoderBatchPath(platform.scratchValue), platform.scratchValue + "/currentbatch.tbe");
}

} // namespace
