// SPDX-License-Identifier: GPL-3.0-or-later
// Re-quantises the coded pictures of an MPEG-2 video stream without decoding them: each slice's
// macroblocks are read up to their DCT coefficients, the coefficients are quantised again with a
// coarser quantiser scale, and the slice is written anew. Everything else (motion vectors,
// macroblock positions and skips, DC values, picture and sequence headers with their field and
// pulldown flags, user data) passes through as it is; a picture's VBV delay becomes 0xFFFF (the
// stream is then of variable rate) and its quantiser scale type the non-linear one (finer steps
// where DVD rates code).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace m2vshrink {

// What the sequence header and extensions say that the slices need.
struct Sequence {
    bool mpeg2 = false;
    int chromaFormat = 1; // 1: 4:2:0 (the only one re-quantised)
    int verticalSize = 0;
    uint8_t intraMatrix[64];    // by position in the block (row by row)
    uint8_t nonIntraMatrix[64]; // by position in the block
    Sequence();
};

// How hard one picture is re-quantised.
struct Strength {
    double scale = 1.0;   // each macroblock's quantiser scale is multiplied by this (at least 1)
    double lambda = 0.12; // the weight of a bit against the squared error, in units of the
                          // new quantiser step squared: coefficients that save more than they
                          // cost are dropped
};

struct PictureResult {
    int codingType = 0;    // 1 I, 2 P, 3 B; 0 when the unit held no picture header
    size_t slicesIn = 0;   // bytes of slices read
    size_t slicesOut = 0;  // bytes of slices written
    int damagedSlices = 0; // slices that could not be read and were copied as they were
};

// Reads a sequence header or sequence extension (the bytes from its start code on) into `seq`;
// other units change nothing.
void readSequenceUnit(Sequence &seq, const uint8_t *unit, size_t size);

// Reads the quantiser matrix extension a picture may carry before its slices (they hold from
// that picture on, until the next sequence header).
void readPictureMatrices(Sequence &seq, const uint8_t *unit, size_t size);

// Re-quantises pictures; one per thread (it keeps a buffer from picture to picture).
class Requantiser {
public:
    // Re-quantises one picture: `unit` holds its picture header (from the start code on) with
    // everything up to the next picture, GOP or sequence header (extensions, user data, slices);
    // `seq` is what the headers before it (and its own matrix extension) say. The result is
    // appended to `out`.
    PictureResult picture(const Sequence &seq, const uint8_t *unit, size_t size, const Strength &strength,
                          std::vector<uint8_t> &out);

private:
    std::vector<uint8_t> padded_;
    std::vector<uint32_t> scratch_;
};

// The quantiser scale of a quantiser_scale_code under either scale type.
int quantiserScale(int code, bool nonLinear);

} // namespace m2vshrink
