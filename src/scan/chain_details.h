// The streams of one program chain: vStrip describes the chain, Combo4 gets one audio track
// entry per audio stream (DTS streams left out, the first entry chosen), Combo1 the video
// standard and Combo2 the aspect ratio with the line standard.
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

// The audio section of a chain description. `found` is false when there is no "Audio:" line
// (or nothing follows it); `entries` are the audio track entries in file order, DTS left out.
struct AudioSection {
    bool found = false;
    std::vector<std::string> entries;
};
AudioSection AudioSectionOf(const std::vector<std::string> &lines);

// The video line's standard ("PAL", "NTSC" or "") and the Combo2 text (aspect followed by the
// line standard, e.g. "16:9 625 line (PAL)").
struct VideoLineFormat {
    std::string standard;
    std::string aspectText;
};
VideoLineFormat VideoFormatOf(const std::string &videoLine);

} // namespace tw
