// SPDX-License-Identifier: GPL-3.0-or-later
// The description of one program chain: vStrip describes the chain into a scratch file
// (scan/disc_scan.h reads it), and its video line names the standard and the aspect.
#pragma once
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/platform.h"

namespace tw {

// The chain description:  <A>/vStrip <ifo> -i<ifo> -p<chain> >[scratch]/temp.txt
Command ChainDescriptionCommand(Platform &platform, const std::string &ifoPath, const std::string &chain);

// The chain detail file in the private scratch folder.
std::string ChainDetailFile(Platform &platform);

// The video line's standard ("PAL", "NTSC" or "") and the Combo2 text (aspect followed by the
// line standard, e.g. "16:9 625 line (PAL)").
struct VideoLineFormat {
    std::string standard;
    std::string aspectText;
};
VideoLineFormat VideoFormatOf(const std::string &videoLine);

} // namespace tw
