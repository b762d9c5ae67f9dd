// The bitrate calculator: the video and audio bitrates of the encode, shown in the labels
// xvcd_video_bitrate and xvcd_audio_bitrate (kbit/s, whole numbers).
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

struct Bitrates {
    long long video = 0;
    long long audio = 0;
};

// Rounds to the nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);
// Rounds to `decimals` places, a half going to the even neighbour.
double RoundHalfEven(double x, int decimals);

// Disc capacity in kilobytes for a CD type text and encoding type (DVD ignores the CD type).
long long DiscCapacity(const std::string &cdType, const std::string &encodingType);

// The rates for a total capacity of `cdAmount` discs and a chain of `chainSeconds` seconds.
// `encodingType` is compared exactly (no trimming).
Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, const std::string &encodingType,
                         double chainSeconds);

// Reads CD type, CD amount, encoding type and the chain entry from the window and sets the two
// bitrate labels. With no chain chosen (Chain empty or starting with "N") the labels keep what
// they show.
void UpdateBitrates(MainForm &form);

} // namespace tw
