#include "encode/bitrates.h"

#include <cmath>

#include "scan/entries.h"

namespace tw {

double RoundHalfEven(double x)
{
    double f = std::floor(x);
    double d = x - f;
    if (d > 0.5)
        return f + 1;
    if (d < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

double RoundHalfEven(double x, int decimals)
{
    double scale = std::pow(10.0, decimals);
    // Work on the decimal text's value: 0.125 * 100 must be the tie 12.5, not 12.4999...
    double scaled = x * scale;
    double nearest = std::round(scaled * 1e6) / 1e6;
    if (std::fabs(nearest - scaled) < 1e-7)
        scaled = nearest;
    return RoundHalfEven(scaled) / scale;
}

long long DiscCapacity(const std::string &cdType, const std::string &encodingType)
{
    long long cap = 0;
    if (!cdType.empty()) {
        switch (cdType[0]) {
        case '7': cap = 762570; break;
        case '8': cap = 803790; break;
        case '9': cap = 999585; break;
        default: break;
        }
    }
    if (encodingType == "DVD")
        cap = 4576500;
    return cap;
}

Bitrates ComputeBitrates(const std::string &cdType, double cdAmount, const std::string &encodingType,
                         double chainSeconds)
{
    const double total = RoundHalfEven(cdAmount) * static_cast<double>(DiscCapacity(cdType, encodingType));
    double s = RoundHalfEven(RoundHalfEven(chainSeconds, 2));
    if (s == 0)
        s = 1;
    const long long rate = static_cast<long long>(RoundHalfEven(total / s * 8));

    Bitrates b;
    b.audio = 224;
    if (encodingType == "XVCD" || encodingType == "XSVCD") {
        const long long t = encodingType == "XVCD" ? 1150 : 2520;
        b.audio = 128;
        if (rate - 160 >= t) b.audio = 160;
        if (rate - 192 >= t) b.audio = 192;
        if (rate - 224 >= t) b.audio = 224;
    }
    b.video = rate - b.audio;
    if (encodingType == "DVD") {
        b.video = rate;
        b.audio = 384;
    }
    if ((encodingType == "VCD" || encodingType == "XVCD") && b.video > 2500)
        b.video = 2500;
    if ((encodingType == "SVCD" || encodingType == "XSVCD") && b.video > 2520)
        b.video = 2520;
    if (encodingType == "DVD" && b.video > 8000)
        b.video = 8000;
    if (encodingType == "VCD") {
        b.video = 1150;
        b.audio = 224;
    }
    if (encodingType == "SVCD") {
        b.video = 2520;
        b.audio = 224;
    }
    return b;
}

void UpdateBitrates(MainForm &form)
{
    const std::string &chain = form.Chain.text;
    if (chain.empty() || chain[0] == 'N')
        return;
    // A CD amount that is not a number, or an entry without its braced seconds, leaves the
    // labels as they are.
    const auto amount = ParseNumber(form.xvcd_cd_ammount.text);
    const auto seconds = ChainLengthSeconds(chain);
    if (!amount || !seconds)
        return;
    const Bitrates b = ComputeBitrates(form.xvcd_cd_type.text, *amount, form.encodeing_type.text, *seconds);
    form.xvcd_video_bitrate.text = std::to_string(b.video);
    form.xvcd_audio_bitrate.text = std::to_string(b.audio);
}

} // namespace tw
