#include "encode/bitrates.h"

#include <cmath>

#include "base/numbers.h"
#include "scan/entries.h"

namespace tw {

long long DiscCapacity(const std::string &cdType, std::optional<EncoderType> encodingType)
{
    long long cap = 0;
    if (!cdType.empty()) {
        switch (cdType[0]) {
        case '7':
            cap = 762570;
            break;
        case '8':
            cap = 803790;
            break;
        case '9':
            cap = 999585;
            break;
        default:
            break;
        }
    }
    if (encodingType == EncoderType::DVD)
        cap = 4576500;
    return cap;
}

Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, std::optional<EncoderType> encodingType,
                         double chainSeconds)
{
    const double total = RoundHalfEven(cdAmount) * static_cast<double>(DiscCapacity(cdType, encodingType));
    double s = RoundHalfEven(RoundHalfEven(chainSeconds, 2));
    if (s == 0)
        s = 1;
    const long long rate = static_cast<long long>(RoundHalfEven(total / s * 8));

    Bitrates b;
    b.audio = 224;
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
