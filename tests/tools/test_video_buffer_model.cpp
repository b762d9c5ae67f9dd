// SPDX-License-Identifier: GPL-3.0-or-later
// The buffer model the encoder's streams are checked against (support/mpeg_vbv.h), on streams
// FFmpeg's own encoder makes from a detailed, changing picture at the Video CD's rate and buffer:
// told to keep a picture within the buffer it passes; allowed three times the buffer for one
// picture, or given a larger buffer than players have, it is refused.
#include "support/mpeg_vbv.h"
#include "support/test_env.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(VideoBufferModel, RefusesPicturesTheBufferCannotHold)
{
    const fs::path dir = testenv::freshDir("vbv-model");
    struct Case {
        std::string name, buffer, pictureShare, rateControl;
        std::string problem; // the start of what the model finds, "" when it keeps it
    } cases[] = {
        {"within the buffer", "327680", "1", "cbr", ""},
        {"a picture three times the buffer", "327680", "3", "cbr", "picture 5 (I, "},
        {"a buffer larger than players have", "983040", "1", "cbr",
         "the sequence header declares a buffer of 983040 bits, more than the 327680 players have"},
        {"within the buffer, variable rate", "327680", "1", "vbr", ""},
        {"a picture three times the buffer, variable rate", "327680", "3", "vbr", "picture 5 (I, "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path stream = dir / "stream.mpg";
        const auto r = tooltest::run({"/usr/bin/ffmpeg",
                                      "-v",
                                      "error",
                                      "-nostdin",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "mandelbrot=size=352x288:rate=25",
                                      "-t",
                                      "3",
                                      "-c:v",
                                      "mpeg1video",
                                      "-g",
                                      "5",
                                      "-b:v",
                                      "1150k",
                                      "-maxrate",
                                      "1150k",
                                      "-minrate",
                                      c.rateControl == "cbr" ? "1150k" : "0",
                                      "-bufsize",
                                      c.buffer,
                                      "-rc_max_vbv_use",
                                      c.pictureShare,
                                      "-f",
                                      "vcd",
                                      "-y",
                                      stream.string()},
                                     dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string problem = vbv::CheckFile(stream, vbv::kVideoCdBufferBits);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        }
    }
    fs::remove_all(dir);
}
