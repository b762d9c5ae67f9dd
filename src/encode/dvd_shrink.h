// SPDX-License-Identifier: GPL-3.0-or-later
// How a "DVD" run shrinks a film whose video is too big for the disc: up to a measured factor
// the video is requantised (m2vshrink: the coded coefficients quantised again, the pictures
// never decoded, in a tenth of a re-encode's time and at higher quality there); above it the
// film is re-encoded from its pictures, which then gives the better picture.
#pragma once
#include <string>
#include <vector>

namespace tw {

enum class DvdShrinkMethod { Requantise, Reencode };

struct DvdShrinkChoice {
    DvdShrinkMethod method = DvdShrinkMethod::Reencode;
    double factor = 1.0; // the video's size over the size it must take (at least 1)
};

// The largest factor the requantiser takes. Measured on natural film (bench/dvd_bench.sh and
// 60 s of its film): requantising is 2.3 dB and 0.003 SSIM better than the two-pass re-encode
// at 1.2, 0.18 dB and 0.0005 SSIM better at 1.4, 0.34 dB and 0.0004 SSIM worse at 1.5.
inline constexpr double kRequantiseUpTo = 1.45;

// The choice for a video elementary stream of `videoBytes` that must take at most
// `targetBytes`; `reencodeAsked` chooses the re-encode whatever the factor. A target of 0 or less
// (nothing fits) gives the re-encode, whose own planning refuses such a film.
DvdShrinkChoice ChooseDvdShrink(long long videoBytes, long long targetBytes, bool reencodeAsked = false);

// The requantiser's arguments after its program (<A>/m2vshrink/m2vshrink):
// --size <targetBytes> <input> <output>.
std::vector<std::string> RequantiserArguments(long long targetBytes, const std::string &input,
                                              const std::string &output);

// The run's message of the choice: "The video is 1.32 times too big for the disc: it is
// requantised." or "... : the film is re-encoded."
std::string DvdShrinkMessage(const DvdShrinkChoice &choice);

} // namespace tw
