// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cmath>
#include <cstdlib>

namespace menustill {

const char *helpText()
{
    return "Usage: MenuStill --type TYPE --format FORMAT [--heading TEXT] -o OUTPUT.mpg\n"
           "                 TITLE.mpg SECONDS NAME [TITLE.mpg SECONDS NAME ...]\n"
           "\n"
           "Makes the menu of a Video CD or Super Video CD that holds several titles: one picture\n"
           "with a frame of each title (the picture shown SECONDS after the start of TITLE.mpg, or\n"
           "its last one) in a grid of 2 or 3 to a row, each with its number and NAME under it\n"
           "(\"1. NAME\", two lines at most, cut with \"...\"), and TEXT above them when given. The\n"
           "text is drawn with the program's own font of the printable ASCII characters; any other\n"
           "character shows as a box. 1 to 9 titles.\n"
           "\n"
           "OUTPUT.mpg is the menu as a segment item for vcdxbuild (<segment-item src=...>): an\n"
           "MPEG program stream of 2324-byte packs holding\n"
           "  --type VCD or XVCD:   two MPEG-1 stills of the same picture, 352x288 (NTSC 352x240) in\n"
           "                        stream 0xE1 for every player and 704x576 (704x480) in stream\n"
           "                        0xE2 for the players that show high resolution;\n"
           "  --type SVCD or XSVCD: one MPEG-2 still of 704x576 (704x480) in stream 0xE1.\n"
           "--format PAL or NTSC gives the picture's lines and rate. Each still is one I picture\n"
           "ending in a sequence end code, coded at the finest quantiser scale that keeps it\n"
           "within the player's buffer (40 KiB normal, 112 KiB high resolution).\n"
           "\n"
           "Progress is printed as \"progress: N%\" lines on standard output, messages go to\n"
           "standard error. OUTPUT.mpg is written where no other program can reach it and takes its\n"
           "name only when complete; a file or a link of that name (in any letter case) is replaced\n"
           "(a link is never followed).\n"
           "Exit status: 0 done, 1 failed (nothing written), 2 bad command line.\n";
}

namespace {

// Accepts only a whole string that strtod reads as a finite number of 0 or more: "5.5" gives 5.5,
// while "5s", "-1", "inf" and an empty string fail and leave `out` unchanged.
bool parseSeconds(const std::string &s, double &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (!end || *end || !std::isfinite(v) || v < 0)
        return false;
    out = v;
    return true;
}

} // namespace

// Options may come in any order among the title arguments; everything that is not an option is
// collected in `rest` and read afterwards as triples of file, seconds and name, so the checks of
// missing options, triple count and title limit run only after the whole line is read.
bool parseOptions(const std::vector<std::string> &args, Options &opt, std::string &error)
{
    bool haveType = false, haveFormat = false;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inlineValue = false;
        // An option written as "--type=VCD" is split here into the name "--type" and the value
        // "VCD", so takeValue does not consume the next argument.
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            inlineValue = true;
        }
        // Takes the value from the next argument and advances `i` past it, so "--heading -o" makes
        // "-o" the heading rather than an option.
        const auto takeValue = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Help returns at once, without checking the required options or reading the arguments
        // after it; an error met before it still wins.
        if (a == "--help" || a == "-h") {
            opt.help = true;
            return true;
        }
        if (a == "--type") {
            if (!takeValue())
                return false;
            if (value == "VCD" || value == "XVCD") {
                opt.svcd = false;
            } else if (value == "SVCD" || value == "XSVCD") {
                opt.svcd = true;
            } else {
                error = "unknown type " + value + " (VCD, XVCD, SVCD or XSVCD)";
                return false;
            }
            haveType = true;
        } else if (a == "--format") {
            if (!takeValue())
                return false;
            if (value != "PAL" && value != "NTSC") {
                error = "unknown format " + value + " (PAL or NTSC)";
                return false;
            }
            opt.ntsc = value == "NTSC";
            haveFormat = true;
        } else if (a == "--heading") {
            if (!takeValue())
                return false;
            opt.heading = value;
        } else if (a == "-o" || a == "--output") {
            if (!takeValue())
                return false;
            opt.output = value;
        } else if (a == "--") {
            rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i + 1), args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-' && !inlineValue && rest.size() % 3 != 2) {
            error = "unknown option " + a;
            return false;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!haveType || !haveFormat || opt.output.empty()) {
        error = "give --type, --format and -o";
        return false;
    }
    // Titles must come in complete triples: seven leftover arguments, say, fail here before any
    // seconds is parsed.
    if (rest.empty() || rest.size() % 3 != 0) {
        error = "give each title as three arguments: its MPEG file, the seconds of its picture and its name";
        return false;
    }
    for (size_t i = 0; i < rest.size(); i += 3) {
        TitleArg t{rest[i], 0, rest[i + 2]};
        if (!parseSeconds(rest[i + 1], t.seconds)) {
            // The title's number counts from 1: the seconds at rest[4] belongs to title 2.
            error =
                "the seconds of title " + std::to_string(i / 3 + 1) + " are not a number of 0 or more: " + rest[i + 1];
            return false;
        }
        opt.titles.push_back(t);
    }
    // Checked after every triple is parsed, so a bad seconds value is reported before too many
    // titles.
    if (opt.titles.size() > kMaxTitles) {
        error = "a menu shows at most " + std::to_string(kMaxTitles) + " titles";
        return false;
    }
    return true;
}

} // namespace menustill
