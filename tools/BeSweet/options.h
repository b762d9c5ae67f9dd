// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of besweet. Options stand in groups opened by a word ending in "(" and closed
// by ")", each group belonging to one part of the converter:
//   -core( -input FILE -substream 0xNN -output FILE [-2ch] )
//   -ssrc( [--rate HZ] [--normalize] )
//   -ac3enc( [-b KBITS] )
//   -ota( [-d auto|MS] )
#pragma once
#include <string>
#include <vector>

namespace besweet {

struct Options {
    std::string input;
    std::string output;
    int substream = -1;       // -1: the first audio stream found
    bool twoChannels = false; // -2ch: downmix to stereo
    int rate = 0;             // --rate: output sample rate, 0 keeps the source's
    bool normalize = false;   // --normalize: raise the peak to just under full scale
    bool ac3 = false;         // -ac3enc( ... ) given: write AC3 instead of WAV
    int ac3Kbits = 384;       // -b
    bool delayAuto = true;    // -d auto: place the audio by its time stamps against the video
    int delayMs = 0;          // -d MS: extra delay of the audio (negative: earlier)
    bool help = false;
};

// Parses the argument vector (without the program name). On failure returns false and sets
// `error` to a message for the user.
bool parseOptions(const std::vector<std::string> &args, Options &opt, std::string &error);

const char *helpText();

} // namespace besweet
