// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's batch list for a film re-encoded to fit a DVD: one job that makes the DVD's MPEG-2
// video stream (an elementary stream: the AC3 sound is kept as it is and joined to the picture
// when the DVD-Video folder is authored). The profile is the MPEG-2 block of the video format
// with the DVD's values put in: 720x576 (PAL) or 720x480 (NTSC), the source's aspect ratio, its
// interlacing as the source has it, variable rate at the computed average in two passes.
#pragma once
#include <string>
#include <vector>

#include "encode/encoder_batch.h"

namespace tw {

// The peak video rate of the DVD job (bit/s): with 384 kbit/s AC3 and the packs' overhead it stays
// inside the DVD's 10.08 Mbit/s multiplex.
inline constexpr long long kDvdMaxVideoBitrate = 9000000;

struct DvdJobValues {
    bool ntsc = false;
    bool wide = false;          // 16:9 source (MPEG-2 aspect code 3), else 4:3 (code 2)
    long long videoBitrate = 0; // average, bit/s
    std::string motionSearchSpeed;
    std::string videoSource; // frame-serving project
    std::string audioSource; // the AC3 sound (named for the record; it is not re-encoded)
    std::string aspectRatio; // the encoder's number for the source aspect ratio, or ""
    std::string outputFile;  // the video elementary stream to write (.m2v)
};

// True for the aspect ratio numbers of the 16:9 texts (3, 6, 14).
bool IsWideAspectNumber(const std::string &aspectRatio);

// The profile block of the DVD job: the MPEG-2 block's lines and order, DVD values.
std::vector<std::string> dvdProfileBlock(const DvdJobValues &v);

// The whole batch list with the one DVD job (CR LF after every line).
std::string dvdBatchText(const DvdJobValues &v);

// Writes the batch list with the DVD job at `path` (whole or not at all): one part.
EncoderBatchResult writeDvdEncoderBatchFile(const DvdJobValues &v, const std::string &path);

} // namespace tw
