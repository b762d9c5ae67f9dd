// SPDX-License-Identifier: GPL-3.0-or-later
// The three blocks of one job of the encoder's batch list: the profile block (the encoder
// settings), the source list block and the job block. Each function returns the lines in
// the order written, without line ends; every blank in them counts.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/encoding_choices.h"

namespace tw {

struct ProfileValues {
    EncoderType type = EncoderType::VCD;
    bool ntsc = false;
    std::string motionSearchSpeed; // a value name such as MPEGVideoEncoder_MotionSearchSpeed_Normal
    long long videoBitrate = 0;    // bits per second, X types only
    int channelMode = 0;           // X types only
    long long audioBitrate = 0;    // bits per second, X types only
};

// 114 lines for VCD and XVCD, 123 for SVCD and XSVCD.
std::vector<std::string> profileBlock(const ProfileValues &v);

struct SourceJobValues {
    EncoderType type = EncoderType::VCD;
    bool ntsc = false;
    std::string videoSource; // full path, quoted here
    std::string audioSource; // full path, quoted here
    std::string aspectRatio; // the encoder's number for the source aspect ratio, or ""
    long long startTime = 0; // whole seconds
    long long endTime = -1;  // whole seconds, -1 = to the end
    std::string outputFile;  // full path, quoted here
};

// From "Job.SourceList = <" to the job's closing "end": 87 lines for the MPEG-1 family,
// 92 for MPEG-2 PAL and 93 for MPEG-2 NTSC.
std::vector<std::string> sourceAndJobBlocks(const SourceJobValues &v);

// A text in the batch list's single quotes: a quote inside is doubled.
std::string batchQuoted(const std::string &text);

} // namespace tw
