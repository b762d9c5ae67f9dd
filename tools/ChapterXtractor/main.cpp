// SPDX-License-Identifier: GPL-3.0-or-later
// ChapterXtractor: writes the chapter (program) start frames of one program chain of a title set.
#include "common/casefold.h"
#include "common/safe_output.h"
#include "vStrip/chain_info.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tw;

// Printed only for --help, -h, -? or /?; errors print just one line through usage().
static const char *kHelp =
    "ChapterXtractor - chapter start frames of a DVD-Video program chain\n"
    "\n"
    "Usage: ChapterXtractor <IFO> <output> -p1 -t<n>\n"
    "\n"
    "  <IFO>     the title set's IFO file (VTS_nn_0.IFO)\n"
    "  <output>  the text file to write: the first frame of every program (chapter) of the\n"
    "            chain, counted in video frames from the chain's start, one number per line\n"
    "            (LF line ends); the chain's own start is the first line, 0\n"
    "  -p1       output format 1: frame numbers (the only format)\n"
    "  -t<n>     title n, which is program chain n-1 (-t2 is chain 1)\n"
    "  --help    this text\n"
    "\n"
    "Frames are those of the title set's video standard (25 per second for PAL, 30000/1001 for\n"
    "NTSC). File names are matched without regard to letter case. The output is written where no\n"
    "other program can reach it and takes its name only when complete, replacing a file or a link\n"
    "of that name (a link is never followed). Exit status: 0 done, 1 failed, 2 bad command line.\n";

// Every command-line error exits with 2, while problems reading or writing files exit with 1.
static int usage(const std::string &msg)
{
    std::fprintf(stderr, "ChapterXtractor: %s (see ChapterXtractor --help)\n", msg.c_str());
    return 2;
}

int main(int argc, char **argv)
{
    std::vector<std::string> pos;
    int format = 1, title = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h" || a == "-?" || a == "/?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        char *end = nullptr;
        // rfind(prefix, 0) == 0 tests for a prefix. Because strtol reads "" as 0 with end at the
        // end, the size test is what rejects a bare "-p"; "-p2" and "-p1x" fail too.
        if (a.rfind("-p", 0) == 0) {
            format = int(std::strtol(a.c_str() + 2, &end, 10));
            if (a.size() == 2 || *end || format != 1)
                return usage("unknown output format " + a);
        } else if (a.rfind("-t", 0) == 0) {
            // A bare "-t", "-t0" or a negative number all give a title below 1 and are rejected; a
            // later -t replaces an earlier one.
            title = int(std::strtol(a.c_str() + 2, &end, 10));
            if (a.size() == 2 || *end || title < 1)
                return usage("bad title number " + a);
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2)
        return usage("name the IFO file and the output file");
    // title is still 0 only when no -t was given, since every parsed -t value is at least 1.
    if (!title)
        return usage("name the title with -t<n>");

    TitleSetInfo ts;
    std::string error;
    if (!readTitleSet(pos[0], ts, error)) {
        std::fprintf(stderr, "ChapterXtractor: %s\n", error.c_str());
        return 1;
    }
    // Damage in the IFO is reported as a warning only, and the chains that were read are still
    // used.
    if (!ts.damage.empty())
        std::fprintf(stderr, "ChapterXtractor: %s\n", ts.damage.c_str());
    // chain counts from 1, so -t1 gives chain 0 and is always refused, while -t3 gives chain 2,
    // which is stored at ts.chains[1].
    const int chain = title - 1;
    if (chain < 1 || chain > int(ts.chains.size())) {
        std::fprintf(stderr, "ChapterXtractor: -t%d means program chain %d, but the title set has chains 1 to %zu\n",
                     title, chain, ts.chains.size());
        return 1;
    }
    std::string text;
    for (int64_t f : ts.chains[chain - 1].programStarts)
        text += std::to_string(f) + "\n";

    const fs::path out = resolveCaseBlind(pos[1]);
    SafeOutput file;
    // The steps short-circuit, so the message printed is the error of the first one that fails.
    if (!file.create(out, error) || !file.write(text.data(), text.size(), error) || !file.commit(error)) {
        std::fprintf(stderr, "ChapterXtractor: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
