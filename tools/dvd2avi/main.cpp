// SPDX-License-Identifier: GPL-3.0-or-later
// dvd2avi: indexes a list of VOB files into a .d2v project (see common/d2v.h), so that the
// encoder can start decoding at any second without decoding from the beginning.
#include "common/casefold.h"
#include "common/d2v.h"
#include "common/progress.h"
#include "common/subpicture_scan.h"
#include "common/subtitle_choice.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

static const char *kHelp =
    "Usage: dvd2avi [options] -if=[a.vob,b.vob,...] -of=[<base>] [-exit]\n"
    "\n"
    "Indexes the VOB files, read one after the other as a single MPEG video stream, and writes\n"
    "the project <base>.d2v: the file list, the options below, the video's size, aspect ratio and\n"
    "frame rate, and an index of every GOP (file, byte offset, first picture, picture count, time\n"
    "stamp, repeat-field flags) with which a reader starts decoding at any frame. The project's\n"
    "frame count and rate are those it serves (see -fo), so they give the film's playing time.\n"
    "\n"
    "  -if=[a,b,...]  the VOB files, in order, separated by commas. A piece that is not an existing\n"
    "                 file is joined with the next one (with its comma), so names holding commas work.\n"
    "  -of=[base]     the project's path without the .d2v extension. An existing file whose name\n"
    "                 differs only in letter case is replaced.\n"
    "  -ia=N          iDCT algorithm (1..7), recorded in the project (decoding uses FFmpeg's).\n"
    "  -fo=N          field operation, what the project serves to the encoder:\n"
    "                 0  the stream as a player shows it (default): frames at the coded rate (29.97\n"
    "                    for NTSC) made of the fields in display order, repeated fields (3:2\n"
    "                    pulldown flags) woven into the next frame;\n"
    "                 1  force film: the coded progressive pictures of a soft-telecined NTSC film\n"
    "                    at 23.976 frames per second. Only when at least half of the display time\n"
    "                    carries the 3:2 flags; a stream with less film is served as with 0. On a\n"
    "                    hybrid stream the video sections lose one frame in five (served frame n\n"
    "                    is the picture shown at field (10n + 5) / 4), so the time line is kept;\n"
    "                 2  raw: every coded picture once at the coded rate, flags ignored.\n"
    "  -cs=N          colour space (0..2), recorded.\n"
    "  -yr=N          YUV range (0..2), recorded.\n"
    "  -tn=N          audio track number, recorded (the project indexes video only).\n"
    "  -sub=WHAT      subtitles for the encoder to burn into the picture (default none):\n"
    "                   none    no subtitles; the project is what it is without this option;\n"
    "                   forced  \"Forced only\": the units that start with the forced start of\n"
    "                           display, of the stream in the language of the ripped audio that\n"
    "                           has such units, else of the stream with the most of them; when\n"
    "                           no stream has any, a line says so and nothing is burned in;\n"
    "                   N       every unit of subpicture stream N (its number in the chain's\n"
    "                           table, as vStrip -p lists it after 'SubPicture:').\n"
    "                 The VOB files must hold the stream's packets (vStrip's rip keeps them with\n"
    "                 -s). The project then also records every subpicture stream found (number,\n"
    "                 id, language, display units and forced units), the chain's palette, the\n"
    "                 audio's language, the choice, and the units to burn with their places in\n"
    "                 the VOB files and their display intervals (see the project's description).\n"
    "  -rip=[file]    the project file vStrip's rip wrote beside the VOB pieces (<name>.d2v);\n"
    "                 it gives the chain's palette, the numbers and languages of its subpicture\n"
    "                 streams and the ripped audio's language. It may be the project this run\n"
    "                 replaces (it is read first). -sub needs it; without -sub (or with\n"
    "                 -sub=none) the project records the palette and the subpicture streams\n"
    "                 found, with their units, and nothing to burn: what ifoedit.bat needs to\n"
    "                 keep the streams selectable on a DVD.\n"
    "  -exit          end when done (always the case; accepted for compatibility).\n"
    "  --help         this text.\n"
    "\n"
    "Prints \"progress: N%\" lines on standard output. The project is written where no other\n"
    "program can reach it and takes its name only when complete, replacing a file or a link of that\n"
    "name (a link is never followed). On failure it writes a message to standard error, exits with\n"
    "status 1 and leaves no project behind; stopped, it leaves nothing either.\n";

// Prints the message and returns 1, so main can `return fail(...)` for exit status 1.
static int fail(const std::string &msg)
{
    std::fprintf(stderr, "dvd2avi: %s\n", msg.c_str());
    return 1;
}

// Splits the bracketed list at commas; a piece that is not an existing file is joined with the
// next piece so that names holding commas survive.
static std::vector<std::string> splitFileList(const std::string &list)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // With no comma the piece runs to the end. An empty list gives one empty piece, which main
        // rejects as no input files.
        pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::vector<std::string> files;
    std::string cur;
    bool have = false;
    for (const auto &p : pieces) {
        // For example, in "a,b.vob,c.vob" where "a,b.vob" is a file, "a" is not a file and is
        // kept, "a,b.vob" is taken, then "c.vob" is taken.
        cur = have ? cur + "," + p : p;
        have = true;
        std::error_code ec;
        if (fs::is_regular_file(tw::resolveCaseBlind(cur), ec)) {
            files.push_back(cur);
            have = false;
        }
    }
    // A tail that never named a file is kept as it is.
    if (have)
        files.push_back(cur); // reported as missing by the indexer
    return files;
}

// What the rip's project says of the chain's subtitles: its palette, the subpicture streams'
// numbers and languages, and the ripped audio's language.
static bool readRipSubtitles(const std::string &path, tw::d2v::Subtitles &out, std::string &error)
{
    tw::d2v::Project rip;
    if (!tw::d2v::readProject(path, rip, error)) {
        error = "cannot read the rip's project: " + error;
        return false;
    }
    // Only the palette, the audio language and the stream table come from the rip. Its choice,
    // burnId and units are dropped by this reset.
    out = tw::d2v::Subtitles{};
    out.palette = rip.subtitles.palette;
    out.audioLanguage = rip.subtitles.audioLanguage;
    for (auto s : rip.subtitles.streams) {
        s.units = s.forced = 0; // counted again in these VOB files
        out.streams.push_back(s);
    }
    return true;
}

// Counts the units found per stream and picks those to burn (none for "none"); a choice that
// comes to nothing is said on standard output.
static bool chooseSubtitles(tw::d2v::Subtitles &s, const tw::d2v::SubtitleChoice &choice,
                            const std::vector<tw::d2v::SubtitleUnit> &units, std::string &error)
{
    // applySubtitleChoice's Forced case reads each stream's forced count, which readRipSubtitles
    // zeroed, so counting must come first. It also runs for None, so the streams are recorded with
    // their counts.
    tw::d2v::countUnits(units, s.streams);
    if (choice.kind == tw::d2v::SubtitleChoice::Kind::None)
        return true;
    const std::string note = tw::d2v::applySubtitleChoice(s, choice, units);
    if (!note.empty()) {
        // The note is flushed so that it stays in order with the progress lines on standard
        // output.
        std::printf("dvd2avi: %s\n", note.c_str());
        std::fflush(stdout);
    }
    // Only a choice that leaves something to burn needs the sixteen-colour palette; one that came
    // to nothing has burnId 0 and passes.
    if (s.burnId && s.palette.size() != 16) {
        error = "the rip's project gives no palette for the subtitles (was the rip made with vStrip -s?)";
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // A bracketed value may have been split at blanks: join until the closing bracket.
    std::vector<std::string> joined;
    // Joins a bracketed value that the shell split at blanks, e.g. "-if=[My" "Film.vob]" into
    // "-if=[My Film.vob]". Without a closing bracket it takes every remaining argument, and the
    // bracket check below then fails.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if ((a.rfind("-if=[", 0) == 0 || a.rfind("-of=[", 0) == 0 || a.rfind("-rip=[", 0) == 0) && a.back() != ']') {
            while (i + 1 < args.size() && a.back() != ']')
                a += " " + args[++i];
        }
        joined.push_back(a);
    }

    tw::d2v::Project project;
    std::vector<std::string> inputs;
    std::string base;
    bool haveIf = false, haveOf = false;
    tw::d2v::SubtitleChoice subtitles;
    std::string ripProject;
    // Options are checked left to right and the first bad one ends the run, so a --help after it
    // is never reached. A repeated -sub, -rip, -if or -of replaces the earlier value.
    for (const auto &a : joined) {
        if (a == "--help" || a == "-h" || a == "-?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "-exit")
            continue;
        if (a.rfind("-sub=", 0) == 0) {
            if (!tw::d2v::parseSubtitleChoice(a.substr(5), subtitles))
                return fail("option -sub takes none, forced or a subpicture stream's number 0..31: " + a);
            continue;
        }
        if (a.rfind("-rip=", 0) == 0) {
            const std::string v = a.substr(5);
            // At least "[x]": a bracket pair around a name of one or more characters.
            if (v.size() < 3 || v.front() != '[' || v.back() != ']')
                return fail("option -rip needs a bracketed file name: " + a);
            ripProject = v.substr(1, v.size() - 2);
            continue;
        }
        if (a.rfind("-if=", 0) == 0 || a.rfind("-of=", 0) == 0) {
            std::string v = a.substr(4);
            if (v.size() < 2 || v.front() != '[' || v.back() != ']')
                return fail("option " + a.substr(0, 3) + " needs a bracketed value: " + a);
            v = v.substr(1, v.size() - 2);
            // The second letter tells -if from -of.
            if (a[1] == 'i') {
                inputs = splitFileList(v);
                haveIf = true;
            } else {
                base = v;
                haveOf = true;
            }
            continue;
        }
        bool known = false;
        // Only the digit count is checked here (one to three digits). Each value is recorded as
        // text in the order given, e.g. "-fo=1" adds ("fo", "1").
        for (const char *k : {"ia", "fo", "cs", "yr", "tn"}) {
            std::string prefix = std::string("-") + k + "=";
            if (a.rfind(prefix, 0) == 0) {
                std::string v = a.substr(prefix.size());
                if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 3)
                    return fail("option -" + std::string(k) + " needs a number: " + a);
                project.options.emplace_back(k, v);
                known = true;
            }
        }
        if (!known)
            return fail("unknown option " + a + " (see --help)");
    }
    // "-if=[]" splits into one empty name, caught here.
    if (!haveIf || inputs.empty() || (inputs.size() == 1 && inputs[0].empty()))
        return fail("no input files (-if=[a.vob,...])");
    if (!haveOf || base.empty())
        return fail("no output base (-of=[base])");

    // Names are made absolute and normal so that the project does not depend on the current
    // folder; a name that std::filesystem::absolute cannot resolve stays as given.
    for (auto &f : inputs) {
        std::error_code ec;
        fs::path p = fs::absolute(f, ec);
        if (!ec)
            f = p.lexically_normal().string();
    }
    // With -rip the project records the subtitle streams (for the "DVD" authoring, which keeps
    // them selectable); with -sub also the units to burn.
    const bool burn = subtitles.kind != tw::d2v::SubtitleChoice::Kind::None;
    const bool withSubtitles = burn || !ripProject.empty();
    std::string error;
    // -sub without -rip is rejected before any indexing starts.
    if (burn && ripProject.empty())
        return fail("-sub needs the rip's project file, -rip=[<name>.d2v], for the chain's palette and languages");
    // The rip is read before the VOBs are indexed and the project written, so it may be the very
    // file this run replaces.
    if (withSubtitles && !readRipSubtitles(ripProject, project.subtitles, error))
        return fail(error);
    tw::Progress progress;
    std::vector<tw::d2v::SubtitleUnit> units;
    // Indexing is reported up to 99% so that 100% comes only after the project is written. Units
    // are gathered only when subtitles are wanted.
    if (!tw::d2v::indexVobs(
            inputs, project, error, [&](double f) { progress.report(f * 0.99); }, withSubtitles ? &units : nullptr))
        return fail(error);
    // The units come from indexVobs, so choosing must follow indexing.
    if (withSubtitles && !chooseSubtitles(project.subtitles, subtitles, units, error))
        return fail(error);
    // For example "-of=[/x/film]" writes "/x/film.d2v".
    fs::path out = base + ".d2v";
    if (!tw::d2v::writeProject(out, project, error))
        return fail(error);
    progress.report(1.0);
    return 0;
}
