// SPDX-License-Identifier: GPL-3.0-or-later
// The bitrate calculator: the video and audio bitrates of the encode, shown in the labels
// xvcd_video_bitrate and xvcd_audio_bitrate (kbit/s, whole numbers).
#pragma once
#include <optional>
#include <string>

#include "encode/encoding_choices.h"

namespace tw {

struct Bitrates {
    long long video = 0;
    long long audio = 0;
};

// Disc capacity in kilobytes for a CD size and encoding type (DVD ignores the CD size; none: 0).
long long DiscCapacity(std::optional<CdSize> cdSize, std::optional<EncoderType> encodingType);
// The same for the CD type box's text, by its first character ('7', '8' or '9'; any other: none).
long long DiscCapacity(const std::string &cdType, std::optional<EncoderType> encodingType);

// The rates for a total capacity of `cdAmount` discs and a chain of `chainSeconds` seconds.
// Without an encoding type the rate is split without a ceiling (224 kbit/s of audio).
Bitrates ComputeBitrates(std::optional<CdSize> cdSize, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds);
// The same for the CD type box's text (the window's labels).
Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds);

} // namespace tw
