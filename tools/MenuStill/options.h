// SPDX-License-Identifier: GPL-3.0-or-later
// MenuStill's command line.
#pragma once
#include <string>
#include <vector>

namespace menustill {

struct TitleArg {
    std::string file; // the title's MPEG file
    double seconds = 0;
    std::string name;
};

struct Options {
    bool help = false;
    bool svcd = false; // SVCD and XSVCD: an MPEG-2 still; VCD and XVCD: MPEG-1
    bool ntsc = false;
    std::string heading;
    std::string output;
    std::vector<TitleArg> titles;
};

// The most titles a menu shows (the number keys 1 to 9).
constexpr size_t kMaxTitles = 9;

// False, with the reason in `error`, for a command line that asks nothing sensible.
bool parseOptions(const std::vector<std::string> &args, Options &opt, std::string &error);

const char *helpText();

} // namespace menustill
