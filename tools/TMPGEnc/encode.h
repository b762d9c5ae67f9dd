// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding one job of the batch list with FFmpeg's libraries: video from a .d2v project, audio
// from a WAV file, muxed into a VCD or SVCD program stream.
#pragma once
#include "batch.h"
#include "common/d2v.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tmpgenc {

// What a job will read and write, worked out before any encoding starts.
struct Plan {
    tw::d2v::Project project;
    std::filesystem::path videoSource, audioSource, output;
    int64_t startFrame = 0, endFrame = 0; // source frames [start, end)
    int64_t outFrames = 0;                // frames the output will hold
    int srcRateNum = 25, srcRateDen = 1;
    int outRateNum = 25, outRateDen = 1;
    // The profile asks for 3:2 pulldown and the project serves film: the 23.976 pictures are
    // coded as they are and marked for 3:2 pulldown (pulldown.h).
    bool pulldown = false;
    // Two-pass rate control: pass 1 writes no file and gathers the encoder's statistics into
    // *passLog; pass 2 encodes with them. 0: a single pass.
    int pass = 0;
    std::string *passLog = nullptr;
};

// Reads the job's project and checks its sources. Relative paths are taken from `baseDir`.
bool planJob(const Job &job, const std::filesystem::path &baseDir, Plan &plan, std::string &error);

// Encodes the job into plan.output, holding an exclusive lock on the file until it is complete.
// `onFrame` is called after every output frame. On failure or when `stop` is set, the output is
// removed and false is returned with a message.
bool encodeJob(const Job &job, const Plan &plan, const std::function<void()> &onFrame, const std::atomic<bool> &stop,
               std::string &error);

// The start of the error of a second pass that the encoder's rate control refused (its
// statistics ask for more bits than the average allows even at the coarsest quantiser).
inline constexpr const char *kSecondPassRefused = "the second pass cannot reach the average rate: ";

// The passes the job asks for (2 for a two-pass VBR job, else 1).
int passCount(const Job &job);

// Encodes the job in as many passes as it asks for; `onFrame` is called after every frame of
// every pass (passCount(job) * plan.outFrames calls in all). A second pass that the rate control
// refuses gives way to one single pass (the rate control then does what it can alone).
bool encodeJobPasses(const Job &job, const Plan &plan, const std::function<void()> &onFrame,
                     const std::atomic<bool> &stop, std::string &error);

} // namespace tmpgenc
