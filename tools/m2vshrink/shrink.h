// SPDX-License-Identifier: GPL-3.0-or-later
// Shrinking a whole MPEG-2 video elementary stream to a size by re-quantising it (requantiser.h):
// a first pass finds every picture and its coded size, a few of the pictures are re-quantised
// on trial to learn how strength turns into size, and the second pass writes the stream with
// each picture's strength steered so that the whole film ends at its size. Pictures that others
// predict from (I and P) are quantised more finely than B pictures, whose errors go nowhere.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace m2vshrink {

struct ShrinkRequest {
    std::string input, output;
    uint64_t targetBytes = 0;                // the size the output should have
    std::function<void(double)> progress;    // the fraction done, now and then
    const std::atomic<bool> *stop = nullptr; // when set, the work ends (and the output is not written)
    int threads = 0;                         // workers re-quantising pictures; 0: one per core (at most 8)
};

struct ShrinkReport {
    uint64_t inputBytes = 0, outputBytes = 0;
    int64_t pictures[4] = {}; // by coding type (1 I, 2 P, 3 B)
    int damagedSlices = 0;    // slices that could not be read (their pictures kept as they were)
    double firstScale = 1.0;  // the strength the trial pictures chose
    bool copied = false;      // the target was not below the input: the stream is copied
};

// Writes request.output (replacing it only once complete). False, with the reason, on failure.
bool shrinkStream(const ShrinkRequest &request, ShrinkReport &report, std::string &error);

} // namespace m2vshrink
