// SPDX-License-Identifier: GPL-3.0-or-later
// vStrip's command line, parsed.
#pragma once
#include "common/subtitle_choice.h"

#include <string>
#include <vector>

namespace tw {

struct StreamSel {
    int id = 0;   // PES stream id: 0xE0.., 0xC0.., 0xBD
    int sub = -1; // for 0xBD: the substream id (0x80 AC3, 0xA0 LPCM, ...), -1 for all
};

struct VStripOptions {
    enum class Mode { Help, List, Describe, Rip, Join, Demux } mode = Mode::List;
    std::string ifo;                 // -i
    std::vector<std::string> inputs; // positional inputs (IFO, VOB or list files; @list)
    int describeChain = 0;           // -p
    int ripChain = 0;                // -2!p
    std::string output;              // -o / -!o / -!do
    long long splitMegabytes = 0;    // -$ (0: no split)
    std::vector<StreamSel> streams;
    d2v::SubtitleChoice subtitles; // -s: none, forced or all (every subpicture stream) or a stream's number
};

// Returns false with `error` set for a command line that cannot be understood.
bool parseVStripArgs(const std::vector<std::string> &args, VStripOptions &opt, std::string &error);

// True when a pack's PES packet of stream `id` / substream `sub` is one of `sel`.
bool streamWanted(const std::vector<StreamSel> &sel, int id, int sub);

} // namespace tw
