// SPDX-License-Identifier: GPL-3.0-or-later
// m2vshrink on a small textured, grainy, moving clip coded as a DVD codes it (MPEG-2 with B
// pictures, interlaced, top field first): the shrunk stream decodes without a single error to
// pictures close to the source, keeps every picture's type, order and field flags and the groups
// of pictures, and ends at its size.
#include "support/test_env.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One source clip is coded once for the whole suite and shared by every test; dir_ is allocated in
// SetUpTestSuite and freed in TearDownTestSuite, so it is null outside the suite's run.
class M2vShrink : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new fs::path(testenv::freshDir("m2vshrink"));
        // Four seconds of a zooming fractal with film grain, at a DVD's rate.
        const tooltest::Run r = tooltest::run({"/usr/bin/ffmpeg",
                                               "-v",
                                               "error",
                                               "-nostdin",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "mandelbrot=size=720x576:rate=25,noise=alls=10:allf=t+u,format=yuv420p",
                                               "-t",
                                               "4",
                                               "-c:v",
                                               "mpeg2video",
                                               "-b:v",
                                               "7000k",
                                               "-maxrate",
                                               "9000k",
                                               "-bufsize",
                                               "1835k",
                                               "-g",
                                               "12",
                                               "-bf",
                                               "2",
                                               "-flags",
                                               "+ilme+ildct",
                                               "-top",
                                               "1",
                                               "-f",
                                               "mpeg2video",
                                               (*dir_ / "source.m2v").string()},
                                              *dir_);
        // Without the source clip every test in the suite has nothing to shrink, so a failed
        // ffmpeg run is reported here with its stderr.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*dir_);
        delete dir_;
    }

    static fs::path tool() { return testenv::appDir() / "m2vshrink" / "m2vshrink"; }
    static fs::path source() { return *dir_ / "source.m2v"; }

    // Shrinks the source by `factor` into out.
    static tooltest::Run shrink(const std::string &factor, const fs::path &out)
    {
        // The factor divides the source's size, and the two paths are input then output.
        return tooltest::run({tool().string(), "--factor", factor, source().string(), out.string()}, *dir_);
    }

    // Every picture's type, key flag, interlacing, field order and repeated fields, in order.
    static std::string pictures(const fs::path &file)
    {
        // csv=p=0 gives one comma-separated line per picture, so two streams with equal output
        // have the same pictures in the same order.
        return tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "frame=pict_type,key_frame,interlaced_frame,top_field_first,repeat_pict", "-of",
                                 "csv=p=0", file.string()},
                                *dir_);
    }

    // The decoder's complaints (empty for a clean stream).
    static std::string decoderErrors(const fs::path &file)
    {
        // At "-v error" ffmpeg writes only errors to stderr while decoding into the null muxer, so
        // an empty string means a clean decode.
        return tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file.string(), "-f", "null", "-"},
                             *dir_)
            .err;
    }

    // PSNR over all planes of `file` against the source, pictures paired in order.
    static double psnr(const fs::path &file)
    {
        const std::string err = tooltest::run({"/usr/bin/ffmpeg", "-nostdin", "-i", file.string(), "-i",
                                               source().string(), "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"},
                                              *dir_)
                                    .err;
        // The psnr filter reports "average:" followed by the value on stderr; the 8 skipped
        // characters are that label, and a missing report gives 0, which fails every positive
        // floor.
        const size_t at = err.find("average:");
        return at == std::string::npos ? 0 : std::atof(err.c_str() + at + 8);
    }

    static fs::path *dir_;
};
fs::path *M2vShrink::dir_ = nullptr;

// The factor stays a string because it goes on the command line as given and is parsed with atof
// only to compute the target size.
struct Case {
    const char *factor;
    double psnrFloor; // dB against the source
};

// Usage errors exit with 2: a factor of 0.5, a missing output path, and --factor together with
// --size.
TEST(M2vShrinkCommandLine, RefusesWhatItCannotDo)
{
    const fs::path dir = testenv::freshDir("m2vshrink-usage");
    const std::string tool = (testenv::appDir() / "m2vshrink" / "m2vshrink").string();
    EXPECT_EQ(tooltest::run({tool, "--help"}, dir).status, 0);
    EXPECT_EQ(tooltest::run({tool, "--factor", "0.5", "a.m2v", "b.m2v"}, dir).status, 2);
    EXPECT_EQ(tooltest::run({tool, "--factor", "1.5", "a.m2v"}, dir).status, 2);
    EXPECT_EQ(tooltest::run({tool, "--factor", "1.5", "--size", "10", "a.m2v", "b.m2v"}, dir).status, 2);
    // An input that does not exist exits with 1 and must create no output file.
    const tooltest::Run missing = tooltest::run({tool, "--factor", "1.5", (dir / "a.m2v").string(), "b.m2v"}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(dir / "b.m2v"));
    fs::remove_all(dir);
}

TEST_F(M2vShrink, ShrinksToItsSizeKeepingPicturesFlagsAndGroups)
{
    const std::string before = pictures(source());
    // In ffprobe's field order this is a non-key B picture, interlaced, top field first.
    ASSERT_NE(before.find("0,B,1,1"), std::string::npos) << "the clip should hold interlaced B pictures";
    const auto inBytes = double(fs::file_size(source()));
    for (const Case &c : {Case{"1.25", 40.0}, Case{"1.6", 37.0}}) {
        SCOPED_TRACE(c.factor);
        const fs::path out = *dir_ / (std::string("out-") + c.factor + ".m2v");
        const tooltest::Run r = shrink(c.factor, out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("progress: 100%"), std::string::npos) << r.out;
        // For example, factor 1.6 aims at 62.5% of the source's bytes, and the output must land
        // within 1% of that.
        const double target = inBytes / std::atof(c.factor);
        EXPECT_NEAR(double(fs::file_size(out)) / target, 1.0, 0.01);
        EXPECT_EQ(decoderErrors(out), "");
        // An identical listing shows every picture's type, key flag, interlacing, field order and
        // repeat kept in the same order.
        EXPECT_EQ(pictures(out), before);
        // The larger factor loses more, so it gets the lower floor: 40 dB at 1.25, 37 dB at 1.6.
        EXPECT_GT(psnr(out), c.psnrFloor);
    }
}

TEST_F(M2vShrink, CopiesAStreamThatIsSmallEnough)
{
    const fs::path out = *dir_ / "copy.m2v";
    // A size limit one byte above the source's size is already met, so the output must be a
    // byte-for-byte copy.
    const tooltest::Run r = tooltest::run(
        {tool().string(), "--size", std::to_string(fs::file_size(source()) + 1), source().string(), out.string()},
        *dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tooltest::slurp(out), tooltest::slurp(source()));
}

} // namespace
