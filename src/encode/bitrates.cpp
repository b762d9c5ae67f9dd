// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/bitrates.h"

#include <cmath>

#include "base/numbers.h"
#include "scan/entries.h"

namespace tw {

namespace {

// Only the first character of the box's text is read, so "74" and "7" both give Min74. An empty
// text is read as '\0' and gives no size, as does any other first character.
std::optional<CdSize> sizeOfText(const std::string &cdType)
{
    switch (cdType.empty() ? '\0' : cdType[0]) {
    case '7':
        return CdSize::Min74;
    case '8':
        return CdSize::Min80;
    case '9':
        return CdSize::Min99;
    default:
        return std::nullopt;
    }
}

} // namespace

// DVD is checked before the CD size, so a DVD gets its capacity even when no size is given.
// Without a size, every other type gets 0, which makes ComputeBitrates' rate 0.
long long DiscCapacity(std::optional<CdSize> cdSize, std::optional<EncoderType> encodingType)
{
    if (encodingType == EncoderType::DVD)
        return 4576500;
    if (!cdSize)
        return 0;
    switch (*cdSize) {
    case CdSize::Min74:
        return 762570;
    case CdSize::Min80:
        return 803790;
    case CdSize::Min99:
        return 999585;
    }
    // Reached only for a CdSize value outside the three named cases.
    return 0;
}

long long DiscCapacity(const std::string &cdType, std::optional<EncoderType> encodingType)
{
    return DiscCapacity(sizeOfText(cdType), encodingType);
}

Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds)
{
    return ComputeBitrates(sizeOfText(cdType), cdAmount, encodingType, chainSeconds);
}

Bitrates ComputeBitrates(std::optional<CdSize> cdSize, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds)
{
    // The total in kilobytes for the whole set of discs. For example, one 80-minute disc gives 1 *
    // 803790.
    const double total = RoundHalfEven(cdAmount) * static_cast<double>(DiscCapacity(cdSize, encodingType));
    // The chain length is rounded to two places, then to a whole number. A length of 0 is replaced
    // by 1, so the division below never divides by zero.
    double s = RoundHalfEven(RoundHalfEven(chainSeconds, 2));
    if (s == 0)
        s = 1;
    const long long rate = static_cast<long long>(RoundHalfEven(total / s * 8));

    Bitrates b;
    b.audio = 224;
    // X types take the highest of 160, 192 and 224 kbit/s that still leaves at least t for video,
    // or 128 if none does. For XVCD with a rate of 1786: 1786 - 224 = 1562 >= 1150, so audio is
    // 224 and video is 1562.
    if (encodingType == EncoderType::XVCD || encodingType == EncoderType::XSVCD) {
        const long long t = encodingType == EncoderType::XVCD ? 1150 : 2520;
        b.audio = 128;
        if (rate - 160 >= t)
            b.audio = 160;
        if (rate - 192 >= t)
            b.audio = 192;
        if (rate - 224 >= t)
            b.audio = 224;
    }
    b.video = rate - b.audio;
    // DVD replaces the split: video takes the whole rate and audio is set to 384, which is not
    // subtracted.
    if (encodingType == EncoderType::DVD) {
        b.video = rate;
        b.audio = 384;
    }
    if ((encodingType == EncoderType::VCD || encodingType == EncoderType::XVCD) && b.video > 2500)
        b.video = 2500;
    if ((encodingType == EncoderType::SVCD || encodingType == EncoderType::XSVCD) && b.video > 2520)
        b.video = 2520;
    if (encodingType == EncoderType::DVD && b.video > 8000)
        b.video = 8000;
    // VCD and SVCD get fixed rates whatever the discs and length, so the rate computed above only
    // matters for the other types.
    if (encodingType == EncoderType::VCD) {
        b.video = 1150;
        b.audio = 224;
    }
    if (encodingType == EncoderType::SVCD) {
        b.video = 2520;
        b.audio = 224;
    }
    return b;
}

} // namespace tw
