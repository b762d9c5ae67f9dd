// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/dvd_shrink.h"

#include <algorithm>
#include <cstdio>

namespace tw {

DvdShrinkChoice ChooseDvdShrink(long long videoBytes, long long targetBytes, bool reencodeAsked)
{
    DvdShrinkChoice choice;
    // Either size at 0 or below returns the defaults: Reencode with factor 1.0.
    if (targetBytes <= 0 || videoBytes <= 0)
        return choice;
    // The factor never drops below 1, so a video that already fits gets 1.0 and is requantised
    // unless a re-encode was asked for. For example, 13 bytes into 10 gives 1.3 <= 1.45, so it is
    // requantised.
    choice.factor = std::max(1.0, double(videoBytes) / double(targetBytes));
    choice.method =
        !reencodeAsked && choice.factor <= kRequantiseUpTo ? DvdShrinkMethod::Requantise : DvdShrinkMethod::Reencode;
    return choice;
}

std::vector<std::string> RequantiserArguments(long long targetBytes, const std::string &input,
                                              const std::string &output)
{
    return {"--size", std::to_string(targetBytes), input, output};
}

std::string DvdShrinkMessage(const DvdShrinkChoice &choice)
{
    char factor[32];
    // The factor is written with two decimals, so 1.316 is shown as "1.32".
    std::snprintf(factor, sizeof factor, "%.2f", choice.factor);
    return std::string("The video is ") + factor + " times too big for the disc: " +
           (choice.method == DvdShrinkMethod::Requantise ? "it is requantised." : "the film is re-encoded.");
}

} // namespace tw
