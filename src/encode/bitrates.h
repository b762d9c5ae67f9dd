// The bitrate calculator: the video and audio bitrates of the encode, shown in the labels
// xvcd_video_bitrate and xvcd_audio_bitrate (kbit/s, whole numbers).
#pragma once
#include <string>

namespace tw {

struct Bitrates {
    long long video = 0;
    long long audio = 0;
};

// Disc capacity in kilobytes for a CD type text and encoding type (DVD ignores the CD type).
long long DiscCapacity(const std::string &cdType, const std::string &encodingType);

// The rates for a total capacity of `cdAmount` discs and a chain of `chainSeconds` seconds.
// `encodingType` is compared exactly (no trimming).
Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, const std::string &encodingType,
                         double chainSeconds);

} // namespace tw
