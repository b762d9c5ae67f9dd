// The bitrate calculator: the video and audio bitrates of the encode, shown in the labels
// xvcd_video_bitrate and xvcd_audio_bitrate (kbit/s, whole numbers).
#pragma once
#include <optional>
#include <string>

#include "encode/encoder_blocks.h"

namespace tw {

struct Bitrates {
    long long video = 0;
    long long audio = 0;
};

// Disc capacity in kilobytes for a CD type text and encoding type (DVD ignores the CD type).
long long DiscCapacity(const std::string &cdType, std::optional<EncoderType> encodingType);

// The rates for a total capacity of `cdAmount` discs and a chain of `chainSeconds` seconds.
// Without an encoding type the rate is split without a ceiling (224 kbit/s of audio).
Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds);

} // namespace tw
