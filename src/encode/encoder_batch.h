// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's batch list (CurrentBatch.tbe in the run's private scratch folder): the film
// cut into as many equal parts as the discs need, one job per part, each job a profile block,
// a source list block and a job block.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/encoder_blocks.h"

namespace tw {

// Everything the batch list is made of: the job's choices and the sources and output of the run.
struct EncoderBatchInput {
    EncoderType type = EncoderType::VCD; // VCD, XVCD, SVCD or XSVCD (a DVD has its own job)
    double chainSeconds = 0;             // the chain's length
    FileSplit split = FileSplit::None;   // VCD, SVCD
    int cdCount = 1;                     // XVCD, XSVCD: 1 to 5
    long long videoKbits = 0;            // XVCD, XSVCD
    long long audioKbits = 0;            // XVCD, XSVCD

    VideoFormat format = VideoFormat::PAL;
    std::string videoSource;       // frame-serving project
    std::string audioSource;       // converted audio
    std::string outputBase;        // output folder + file name, without extension
    std::string aspectRatio;       // the encoder's number for the source aspect ratio, or ""
    std::string motionSearchSpeed; // MPEGVideoEncoder_MotionSearchSpeed_...
};

// One job: the time range it takes from the sources as written (whole seconds, -1 = to the
// end) and its MPEG file.
struct BatchPart {
    long long startTime = 0;
    long long endTime = -1;
    std::string outputFile;
};

struct EncoderBatchPlan {
    std::optional<int> parts;    // N; none when the encoding type is not one of the four or a
                                 // value is not valid (see error)
    long long partLength = 0;    // D, whole seconds; 0 when no split was asked for
    std::vector<BatchPart> jobs; // one per part, part 1 first
    bool knownFormat = false;    // the video format is PAL or NTSC
    EncoderType type = EncoderType::VCD;
    ProfileValues profile; // the values every job's profile block carries
    std::string error;     // why nothing can be written, or ""
};

// Works out the part count, the time ranges and the profile values; writes nothing.
EncoderBatchPlan planEncoderBatch(const EncoderBatchInput &in);

// The whole batch list (CR LF after every line); "" when the plan allows no list.
std::string encoderBatchText(const EncoderBatchInput &in, const EncoderBatchPlan &plan);

struct EncoderBatchResult {
    std::optional<int> parts;    // N as the caller uses it; none: see error
    std::vector<BatchPart> jobs; // the time range and MPEG file of each part
    bool written = false;        // the batch list was written (whole)
    std::string path;            // the batch list's path
    std::string error;           // why nothing was written, or ""
};

// Plans and writes the batch list at `path` (whole or not at all). An unknown video format
// writes nothing but still gives N.
EncoderBatchResult writeEncoderBatchFile(const EncoderBatchInput &in, const std::string &path);

// The batch list's path in the run's private folder (the scratch folder, which the encoder is
// told as TARNWICK_SCRATCH): each run has its own list, and nothing goes into the application
// folder, which may be read-only and shared by other runs.
std::string encoderBatchPath(const std::string &runFolder);

} // namespace tw
