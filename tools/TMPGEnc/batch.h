// SPDX-License-Identifier: GPL-3.0-or-later
// Reading TMPGEnc's batch list CurrentBatch.tbe and turning each job into encoder settings.
//
// The file is an object listing in the Delphi form:
//   object TTMPGEncBatchEncodeList / List = < / item ... end / > / End
// Each item holds "key = value" lines (profile keys JOB.MPEG.*, the source list
// "Job.SourceList = <" with its items "item ... end>", and Job.* keys) and ends with "end".
// Values are numbers, identifiers, True/False, '<text>' (a single quote inside is doubled),
// {hex} (which may continue over several lines) and <> (an empty list). Blanks around lines
// and around values do not count.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace tmpgenc {

// The raw key/value lines of one job, keys folded to lower case.
struct RawJob {
    int line = 0;                                            // line of its "item"
    std::map<std::string, std::string> keys;                 // profile and Job.* keys
    std::vector<std::map<std::string, std::string>> sources; // Job.SourceList items
};

// Parses the text of a batch list; false with a message naming the line when it cannot.
bool parseBatch(const std::string &text, std::vector<RawJob> &jobs, std::string &error);

enum class Speed { Fast, MotionEstimate, FastWide, Normal, Slow, HighCQ };
enum class RateControl { CBR, VBR };
enum class System { VideoCD, VideoCDIllegal, SuperVideoCD, Dvd };
enum class Arrange { KeepAspect, Stretch };

// What one job asks of the encoder.
struct Job {
    int line = 0;
    bool mpeg2 = false;
    int width = 0, height = 0;
    int frameRateCode = 3;   // MPEG frame_rate_code: 1 23.976, 3 25, 4 29.97, ...
    bool interlaced = false; // encode mode Interlace
    bool pulldown = false;   // encode mode Progressive_32Pulldown
    bool asSource = false;   // encode mode AsSource: interlaced unless the source is progressive
    int aspectCode = 0;      // MPEG-1 pel aspect code or MPEG-2 display aspect code
    RateControl rate = RateControl::CBR;
    int64_t bitRate = 0, maxBitRate = 0, minBitRate = 0;
    int64_t vbvBits = 0; // video buffer size in bits
    int passes = 1;      // VBR: VBR_MaxPassCount (2: a first pass measures, the second encodes)
    int gopI = 1, gopP = 5, gopB = 2, gopMax = 0;
    Speed speed = Speed::Normal;
    std::vector<uint16_t> intraMatrix, interMatrix; // 64 entries, raster order; empty = default
    int audioRate = 44100;
    int audioBitRate = 224000;
    int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    System system = System::VideoCD;
    bool videoOnly = false; // output stream type Video: the video elementary stream alone
    // source
    std::string videoSource, audioSource;
    bool rangeEnabled = true;
    int64_t startTime = 0, endTime = -1; // whole seconds; -1 = to the end
    int sourceAspect = -1;               // TMPGEnc's source aspect number; -1 = from the stream
    Arrange arrange = Arrange::KeepAspect;
    // output
    std::string output;
    bool encoded = false; // "Encoded = True": already done, skipped
};

// Turns the raw lines into settings; false with a message naming the job and the key.
bool interpretJob(const RawJob &raw, Job &job, std::string &error);

const char *speedName(Speed s);

} // namespace tmpgenc
