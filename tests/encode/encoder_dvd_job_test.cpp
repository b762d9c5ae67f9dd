// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's DVD job: the whole batch list against an expected file, what differs between
// PAL and NTSC and between 4:3 and 16:9, and the values that stop the writer.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "encode/encoder_dvd_job.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Reads in binary mode so CR LF pairs reach the comparison unchanged; a file that cannot be opened
// yields an empty string.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Expected files carry a '|' where the real file has CR LF (trailing blanks stay visible).
std::string expectedBatch(const std::string &name)
{
    const std::string text = readFile(testenv::sourceDir() / "tests/encode/data" / (name + ".tbe.txt"));
    // An empty or missing expected file fails here with its name, so two empty texts are never
    // compared as equal.
    EXPECT_FALSE(text.empty()) << name;
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The marker is checked before it is dropped; "a |" becomes "a " plus CR LF, keeping the
        // blank before the line end.
        EXPECT_TRUE(!line.empty() && line.back() == '|') << name << ": " << line;
        line.pop_back();
        out += line + "\r\n";
    }
    return out;
}

// Only text in the batch: paths under this folder are written into the job but never read or
// created.
const std::string kDir = "/home/ann/Movies";

// The value of `key` in the lines ("" when absent).
std::string valueOf(const std::vector<std::string> &lines, const std::string &key)
{
    // rfind at position 0 is a prefix test, and the first matching line wins; substr skips the key
    // and the three characters " = ", so "JOB.MPEG.Video.Width = 720" gives "720". An absent key
    // and an empty value both give "".
    for (const auto &l : lines)
        if (l.rfind(key + " = ", 0) == 0)
            return l.substr(key.size() + 3);
    return "";
}

} // namespace

TEST(DvdEncoderJob, WholeFileAsExpected)
{
    const fs::path dir = testenv::freshDir("dvd-batch");
    DvdJobValues v;
    v.ntsc = false;
    v.aspectRatio = "3";
    // Wideness comes from IsWideAspectNumber rather than being set by hand, so the test follows
    // whatever that function decides for "3".
    v.wide = IsWideAspectNumber(v.aspectRatio);
    v.videoBitrate = 5403000;
    v.motionSearchSpeed = "MPEGVideoEncoder_MotionSearchSpeed_Normal";
    v.videoSource = kDir + "/riped.d2v";
    v.audioSource = kDir + "/riped.ac3";
    v.outputFile = kDir + "/Riped.m2v";
    const auto r = writeDvdEncoderBatchFile(v, (dir / "CurrentBatch.tbe").string());
    ASSERT_TRUE(r.written) << r.error;
    ASSERT_TRUE(r.parts.has_value());
    // A single DVD job reports one part.
    EXPECT_EQ(*r.parts, 1);
    EXPECT_EQ(readFile(r.path), expectedBatch("dvd_pal_wide"));
    // The in-memory text equals the written file, so the writer stores dvdBatchText's result byte
    // for byte.
    EXPECT_EQ(dvdBatchText(v), expectedBatch("dvd_pal_wide"));
    fs::remove_all(dir);
}

TEST(DvdEncoderJob, FormatAndAspectPickTheirValues)
{
    struct C {
        bool ntsc;
        const char *aspect;
        const char *height, *rate, *code, *text, *videoFormat;
    };
    // PAL always expects height 576, rate "3" and format "1", and NTSC 480, "4" and "2"; the
    // aspect code is "3" for "3", "6" and "14" and "2" for "8", "12" and the empty string.
    for (const C c :
         {C{false, "8", "576", "3", "2", "'$$DVD_PAL'", "1"}, C{false, "3", "576", "3", "3", "'$$DVD_PAL'", "1"},
          C{true, "12", "480", "4", "2", "'$$DVD_NTSC'", "2"}, C{true, "6", "480", "4", "3", "'$$DVD_NTSC'", "2"},
          C{true, "14", "480", "4", "3", "'$$DVD_NTSC'", "2"}, C{false, "", "576", "3", "2", "'$$DVD_PAL'", "1"}}) {
        DvdJobValues v;
        v.ntsc = c.ntsc;
        v.wide = IsWideAspectNumber(c.aspect);
        v.videoBitrate = 4000000;
        const auto lines = dvdProfileBlock(v);
        // The block has the same line count for every format and aspect.
        EXPECT_EQ(lines.size(), 123u) << "the MPEG-2 block's lines";
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.Width"), "720");
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.Height"), c.height) << c.aspect;
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.FrameRate"), c.rate) << c.aspect;
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.AspectRatio"), c.code) << c.aspect;
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Text"), c.text);
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.VideoFormat"), c.videoFormat);
        // The average rate copies videoBitrate, while the maximum rate and pass count stay the
        // same in every case.
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.VBR_AvgBitRate"), "4000000");
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.VBR_MaxBitRate"), "9000000");
        EXPECT_EQ(valueOf(lines, "JOB.MPEG.Video.VBR_MaxPassCount"), "2");
    }
}

TEST(DvdEncoderJob, InvalidValuesWriteNothing)
{
    DvdJobValues v;
    v.videoBitrate = 5000000;
    const fs::path dir = testenv::freshDir("dvd-batch-nofolder");
    // The folder "gone" does not exist, so the write must fail with a message and must not create
    // it.
    const auto r = writeDvdEncoderBatchFile(v, (dir / "gone" / "CurrentBatch.tbe").string());
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(fs::exists(dir / "gone"));
    // Nor one without a bitrate.
    v.videoBitrate = 0;
    // A zero bitrate is refused even though the target folder exists.
    EXPECT_FALSE(writeDvdEncoderBatchFile(v, (dir / "CurrentBatch.tbe").string()).written);
    EXPECT_FALSE(fs::exists(dir / "CurrentBatch.tbe"));
    fs::remove_all(dir);
}
