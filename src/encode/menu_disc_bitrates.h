// SPDX-License-Identifier: GPL-3.0-or-later
// The bitrates of a disc with a menu: several titles as tracks of one Video CD, all encoded at the
// same rates, which are worked out so that they fit the chosen CD together.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/bitrates.h"
#include "encode/encoding_choices.h"

namespace tw {

// Beside the titles a disc holds its file system track and the menu still's segment, and each
// title's track has its gap and margins: about 150 sectors of 2324 bytes each for the first two
// and 225 for every track, taken off the CD's capacity before the rates are worked out.
inline constexpr long long kMenuDiscReserveSectors = 300;
inline constexpr long long kMenuTrackReserveSectors = 225;
inline constexpr double kMenuSectorKb = 2.324;

// The lowest video rates of the X types on a menu disc (kbit/s): about 0.2 bits per picture
// element, below which their pictures fall apart. Audio goes down to 128 kbit/s. VCD and SVCD
// have fixed rates (1150 + 224 and 2520 + 224).
inline constexpr long long kMenuLowestXvcdVideo = 500;
inline constexpr long long kMenuLowestXsvcdVideo = 1400;
inline constexpr long long kMenuLowestAudio = 128;

struct MenuDiscRates {
    bool fits = false;
    Bitrates rates;      // the rates every title is encoded at, when they fit
    int discsNeeded = 1; // CDs of the chosen size at the type's lowest rates, the titles kept
                         // whole and in their order; 0 when one title alone does not fit a CD
    std::string error;   // the refusal, or ""
};

// The rates for titles of `titleSeconds` on one CD of `cdType` (a text as DiscCapacity takes it)
// with the encoding type `type`. The X types fill the CD: the total rate (the capacity left for
// the titles over their whole seconds, rounded down) is split into audio by the step rule of
// ComputeBitrates and video up to the type's ceiling; VCD and SVCD keep their fixed rates. They
// fit when the video rate is at least the type's lowest (VCD and SVCD: when their fixed total is
// at most the total rate).
MenuDiscRates FitMenuDisc(const std::vector<double> &titleSeconds, const std::string &cdType,
                          std::optional<EncoderType> type);

} // namespace tw
