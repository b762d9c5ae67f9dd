// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/menu_disc_bitrates.h"

#include <cmath>

namespace tw {

namespace {

struct TypeRates {
    const char *name;
    bool fixed;
    long long lowestVideo, lowestAudio;
    long long audioThreshold; // T of the audio step rule (X types)
    long long videoCeiling;
};

// Fixed types carry the same video value as both lowest and ceiling and a threshold of 0. An
// absent type, or DVD, yields none, which FitMenuDisc turns into a refusal.
std::optional<TypeRates> typeRates(std::optional<EncoderType> type)
{
    if (type == EncoderType::VCD)
        return TypeRates{"VCD", true, 1150, 224, 0, 1150};
    if (type == EncoderType::SVCD)
        return TypeRates{"SVCD", true, 2520, 224, 0, 2520};
    if (type == EncoderType::XVCD)
        return TypeRates{"XVCD", false, kMenuLowestXvcdVideo, kMenuLowestAudio, 1150, 2500};
    if (type == EncoderType::XSVCD)
        return TypeRates{"XSVCD", false, kMenuLowestXsvcdVideo, kMenuLowestAudio, 2520, 2520};
    return std::nullopt;
}

// The audio step rule of the bitrate calculator: the highest of 160, 192 and 224 that leaves at
// least T for the video, else 128.
long long stepAudio(long long total, long long threshold)
{
    // The loop does not stop early. A larger audio rate leaves less for video, so the passing
    // values form a prefix, and the last one kept is the highest. With total 1400 and T 1150 all
    // three pass, giving 224; with total 1330 only 160 passes.
    long long audio = 128;
    for (long long a : {160, 192, 224})
        if (total - a >= threshold)
            audio = a;
    return audio;
}

std::string lowestText(const TypeRates &t)
{
    return std::string(t.fixed ? "the fixed rates of " : "the lowest rates of ") + t.name + " (" +
           std::to_string(t.lowestVideo) + " kbit/s video, " + std::to_string(t.lowestAudio) + " kbit/s audio)";
}

} // namespace

MenuDiscRates FitMenuDisc(const std::vector<double> &titleSeconds, const std::string &cdType,
                          std::optional<EncoderType> type)
{
    MenuDiscRates out;
    const std::optional<TypeRates> t = typeRates(type);
    if (!t) {
        out.error = "A disc with a menu is made as VCD, XVCD, SVCD or XSVCD.";
        return out;
    }
    if (titleSeconds.empty()) {
        out.error = "A disc with a menu needs at least one title.";
        return out;
    }
    const double capacity = static_cast<double>(DiscCapacity(cdType, type));
    if (capacity <= 0) {
        out.error = "The CD type \"" + cdType + "\" has no known capacity.";
        return out;
    }
    const double trackReserve = kMenuTrackReserveSectors * kMenuSectorKb;
    const double discSpace = capacity - kMenuDiscReserveSectors * kMenuSectorKb;

    double sum = 0;
    for (double s : titleSeconds)
        sum += std::max(s, 0.0);
    // Negative seconds count as 0, and the floor of 1 second keeps the division below finite when
    // every title is empty.
    const double seconds = std::max(1.0, std::ceil(sum));
    const double available = discSpace - trackReserve * static_cast<double>(titleSeconds.size());
    // Example: with 450000 left after the reserves and two 1800-second titles, total =
    // floor(450000 × 8 / 3600) = 1000. For XVCD, stepAudio gives 128, and video = min(872, 2500) =
    // 872, which is at least 500, so the titles fit.
    const long long total = available <= 0 ? 0 : static_cast<long long>(std::floor(available * 8 / seconds));

    if (t->fixed) {
        out.rates = {t->lowestVideo, t->lowestAudio};
        // VCD fits when total reaches 1374 (1150 + 224), and SVCD when it reaches 2744.
        out.fits = total >= t->lowestVideo + t->lowestAudio;
    } else {
        out.rates.audio = stepAudio(total, t->audioThreshold);
        out.rates.video = std::min(total - out.rates.audio, t->videoCeiling);
        out.fits = out.rates.video >= t->lowestVideo;
    }
    if (out.fits)
        return out;
    // Rates are cleared so that a refusal never carries rates the titles cannot use.
    out.rates = {};

    // The CDs the titles need at the lowest rates, each title whole, in order.
    const double lowestKbPerSecond = static_cast<double>(t->lowestVideo + t->lowestAudio) / 8;
    double used = 0;
    out.discsNeeded = 1;
    // The packing is greedy and keeps titles in order: a title that would overflow the current CD
    // starts a new one. With discSpace 450000 and needs of 300000 then 200000, the second title
    // opens CD 2.
    for (size_t i = 0; i < titleSeconds.size(); ++i) {
        const double need = std::ceil(std::max(titleSeconds[i], 0.0)) * lowestKbPerSecond + trackReserve;
        if (need > discSpace) {
            out.discsNeeded = 0;
            out.error = "Title " + std::to_string(i + 1) + " does not fit on a CD of \"" + cdType + "\" even at " +
                        lowestText(*t) + "; a disc with a menu keeps every title whole.";
            return out;
        }
        if (used + need > discSpace) {
            ++out.discsNeeded;
            used = 0;
        }
        used += need;
    }
    out.error = "The " + std::to_string(titleSeconds.size()) + " titles do not fit on one CD of \"" + cdType +
                "\" even at " + lowestText(*t) + ": they need " + std::to_string(out.discsNeeded) + " CDs.";
    return out;
}

} // namespace tw
