// SPDX-License-Identifier: GPL-3.0-or-later
// vStrip: lists and describes a title set's program chains, rips one chain's video and chosen
// audio into numbered VOB pieces, joins one stream of several VOB files, and demultiplexes an
// elementary stream.
#include "common/casefold.h"
#include "vStrip/chain_info.h"
#include "vStrip/options.h"
#include "vStrip/rip.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tw;

static const char *kHelp =
    "vStrip - DVD-Video program chains: list, describe, rip, join, demultiplex\n"
    "\n"
    "Usage:\n"
    "  vStrip <IFO> -i<IFO>                 list the title set's program chains\n"
    "  vStrip <IFO> -i<IFO> -p<n>           list them and describe chain n\n"
    "  vStrip @<list> -i<IFO> -o<out>.vob [-$<MB>] [-s<what>] -2!p<n> <streams>\n"
    "                                       rip chain n into <out>_1.vob, <out>_2.vob, ...\n"
    "  vStrip <VOBs> -!o<file> <streams>    join the streams of all VOB files into one file\n"
    "  vStrip <VOBs> -!do<file> <stream>    write one elementary stream to a file\n"
    "\n"
    "Options (the value follows the option letter without a blank):\n"
    "  -i<IFO>     the title set's IFO file (VTS_nn_0.IFO)\n"
    "  -p<n>       describe program chain n (chains are numbered from 1): video standard and\n"
    "              aspect after 'Video:', one line per audio stream after 'Audio:', such as\n"
    "              '  0:0xBD 0x80 AC3 2ch 48kHz en', then 'SubPicture:' and one line per\n"
    "              subpicture stream, such as '  0:0xBD 0x20 en' (a 16:9 title set's\n"
    "              streams by their number for the wide picture), one per chapter after\n"
    "              'Chapters:' ('  1. Start: 00:00:00.00 Length: 00:00:04.80'), and the\n"
    "              chain's size as 'Sectors: <count>'\n"
    "  -2!p<n>     rip program chain n: its cells in playback order, first angle only\n"
    "  -o<file>    rip output; pieces are named <file without .vob>_1.vob, _2.vob, ...\n"
    "  -$<MB>      start a new piece before a piece would pass this many megabytes\n"
    "              (pieces are cut between 2048-byte packs; default: no split)\n"
    "  -s<what>    the rip also keeps subtitles: -sforced every subpicture stream of the\n"
    "              chain (for \"Forced only\", chosen later by dvd2avi -sub=forced; -sall\n"
    "              keeps the same, for a DVD that keeps them selectable), -s<n>\n"
    "              subpicture stream n (its number in the 'SubPicture:' list, from 0),\n"
    "              -snone none (the default: the rip is what it is without this option).\n"
    "              The project file then also records the chain's palette, the kept\n"
    "              subpicture streams (number, id, language, display units, forced units)\n"
    "              and the kept audio stream's language, which dvd2avi -rip= reads.\n"
    "  -!o<file>   join: the packs of the chosen streams of all inputs, in order, as one\n"
    "              MPEG program stream; the navigation packs stay, so a reader can place\n"
    "              the audio on the video's time line\n"
    "  -!do<file>  demultiplex: the payload of one stream (0xE0 gives the MPEG video\n"
    "              elementary stream; 0xBD 0x80 gives raw AC3)\n"
    "  --help      this text\n"
    "\n"
    "Inputs: @<list> or a list file names VOB files, one per line; a VOB file may be named\n"
    "directly. Without inputs the rip reads VTS_nn_1.VOB .. VTS_nn_9.VOB beside the IFO.\n"
    "Streams: 0xE0 video; 0xC0..0xC7 MPEG audio; 0xBD followed by a substream id\n"
    "(0x80.. AC3, 0x88.. DTS, 0xA0.. LPCM) for private stream 1. The rip keeps the named\n"
    "streams and the navigation packs and drops every other stream; without streams it keeps\n"
    "everything.\n"
    "\n"
    "The rip also writes the project file <out>.d2v beside the pieces and appends to the log\n"
    "Vstrip_log.txt in the folder named by TARNWICK_SCRATCH (no log when it is not set).\n"
    "Long work prints 'progress: N%' lines on standard output; the list and describe modes\n"
    "print only their report. File names are matched without regard to letter case.\n"
    "Outputs are written where no other program can reach them and take their names only when\n"
    "whole, replacing files or links of those names (a link is never followed); nothing is left\n"
    "behind on failure or when stopped. Exit status: 0 done, 1 failed, 2 bad command line.\n";

static std::string pickIfo(const VStripOptions &opt)
{
    if (!opt.ifo.empty())
        return opt.ifo;
    for (const auto &in : opt.inputs)
        if (in.size() > 4 && toUpperAscii(in.substr(in.size() - 4)) == ".IFO")
            return in;
    return {};
}

// The chain's chapters (its programs: start and length) and its size in sectors (its cells as
// angle 1 plays them).
static void printChapters(const ChainInfo &chain, int frameRate)
{
    std::printf("Chapters:\n");
    const auto &starts = chain.programStarts;
    for (size_t p = 0; p < starts.size(); ++p) {
        const int64_t end = p + 1 < starts.size() ? starts[p + 1] : chain.frames;
        const int64_t frames = end > starts[p] ? end - starts[p] : 0;
        std::printf("  %zu. Start: %s Length: %s\n", p + 1,
                    formatHundredths(framesToHundredths(starts[p], frameRate)).c_str(),
                    formatHundredths(framesToHundredths(frames, frameRate)).c_str());
    }
    int64_t sectors = 0;
    for (const CellInfo &cell : chain.cells)
        sectors += int64_t(cell.lastSector) - int64_t(cell.firstSector) + 1;
    std::printf("Sectors: %lld\n", static_cast<long long>(sectors));
}

static int listOrDescribe(const VStripOptions &opt)
{
    const std::string ifo = pickIfo(opt);
    if (ifo.empty()) {
        std::fprintf(stderr, "vStrip: name the title set's IFO file (-i<IFO>); see vStrip --help\n");
        return 2;
    }
    TitleSetInfo ts;
    std::string error;
    if (!readTitleSet(ifo, ts, error)) {
        std::fprintf(stderr, "vStrip: %s\n", error.c_str());
        return 1;
    }
    if (!ts.damage.empty())
        std::fprintf(stderr, "vStrip: %s\n", ts.damage.c_str());
    const ChainInfo *chain = nullptr;
    if (opt.describeChain) {
        if (opt.describeChain > int(ts.chains.size())) {
            std::fprintf(stderr, "vStrip: the title set has %zu program chain(s); there is no chain %d\n",
                         ts.chains.size(), opt.describeChain);
            return 1;
        }
        chain = &ts.chains[opt.describeChain - 1];
    }

    std::printf("vStrip (Tarnwick) - %s\n", ifo.c_str());
    std::printf("Program Chain(s):\n");
    for (const auto &c : ts.chains)
        std::printf("  %d. Length: %s Cells: %d Programs: %d\n", c.number, formatHundredths(c.hundredths).c_str(),
                    c.cellCount, c.programCount);
    if (!chain) {
        std::printf("Scanning finished: %zu program chain(s)\n", ts.chains.size());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::printf("Scanning program chain %d\n", chain->number);
    std::printf("Video:\n");
    std::printf("  %s %s %dx%d %sfps\n", ts.pal ? "PAL" : "NTSC", ts.aspect.c_str(), ts.width, ts.height,
                ts.pal ? "25" : "29.97");
    std::printf("Audio:\n");
    for (const auto &a : chain->audio) {
        char id[16];
        if (a.privateStream)
            std::snprintf(id, sizeof id, "0xBD 0x%02X", a.streamId);
        else
            std::snprintf(id, sizeof id, "0x%02X", a.streamId);
        std::printf("  %d:%s %s %dch %dkHz %s\n", a.index, id, a.format.c_str(), a.channels, a.sampleKHz,
                    a.language.c_str());
    }
    std::printf("SubPicture:\n");
    for (size_t s = 0; s < chain->subpictures.size(); ++s)
        std::printf("  %zu:0xBD 0x%02X %s\n", s, 0x20 + chain->subpictures[s], chain->subpictureLanguages[s].c_str());
    printChapters(*chain, ts.frameRate);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    VStripOptions opt;
    std::string error;
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    if (!parseVStripArgs(args, opt, error)) {
        std::fprintf(stderr, "vStrip: %s (see vStrip --help)\n", error.c_str());
        return 2;
    }
    switch (opt.mode) {
    case VStripOptions::Mode::Help:
        std::fputs(kHelp, stdout);
        return 0;
    case VStripOptions::Mode::List:
    case VStripOptions::Mode::Describe:
        return listOrDescribe(opt);
    case VStripOptions::Mode::Rip:
        return runRip(opt);
    case VStripOptions::Mode::Join:
    case VStripOptions::Mode::Demux:
        return runJoinOrDemux(opt);
    }
    return 1;
}
