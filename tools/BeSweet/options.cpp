// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace besweet {

namespace {

// Strips exactly one pair of enclosing double quotes, so "\"/work/Riped.lst\"" becomes
// /work/Riped.lst; a value quoted on one side only, or a lone quote character, comes back
// unchanged.
std::string unquote(std::string s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// Takes decimal, or hex after a 0x or 0X prefix, and fails unless the whole string is a number
// within lo..hi. For example "0x80" is read as "80" in base 16, giving 128, which lies inside the
// 0..255 range of -substream.
bool parseInt(const std::string &s, long lo, long hi, long &out)
{
    if (s.empty())
        return false;
    // strtol sets errno only on a range error and never clears it, so it is reset here to keep an
    // older error from rejecting a good number.
    errno = 0;
    char *end = nullptr;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    long v = std::strtol(s.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno || !end || *end || (hex && s.size() == 2) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Hands out the argument after an option as its value.
struct OptionValues {
    // The fields are references into parseOptions' state: the argument vector, its loop index and
    // its error message.
    const std::vector<std::string> &args;
    size_t &i;
    std::string &error;

    bool next(const std::string &option, std::string &out)
    {
        if (i + 1 >= args.size()) {
            error = "option " + option + " needs a value";
            return false;
        }
        // Advancing the caller's shared index makes the loop in parseOptions skip the value, so a
        // value such as "-2ch" is never read again as an option.
        out = args[++i];
        return true;
    }
};

// Each option that takes a value consumes the next argument. Repeating an option is allowed, and
// the last one given wins.
bool coreOption(const std::string &a, OptionValues &values, Options &opt, std::string &error)
{
    std::string v;
    long n = 0;
    if (a == "-input") {
        if (!values.next(a, v))
            return false;
        opt.input = unquote(v);
    } else if (a == "-output") {
        if (!values.next(a, v))
            return false;
        opt.output = unquote(v);
    } else if (a == "-substream") {
        if (!values.next(a, v))
            return false;
        // The range check accepts any byte here; whether that stream is present in the input is
        // not checked by this parser.
        if (!parseInt(v, 0, 0xFF, n)) {
            error = "-substream wants a stream number such as 0x80, not \"" + v + "\"";
            return false;
        }
        opt.substream = int(n);
    } else if (a == "-2ch") {
        opt.twoChannels = true;
    } else {
        error = "unknown option " + a + " in -core( ... )";
        return false;
    }
    return true;
}

bool ssrcOption(const std::string &a, OptionValues &values, Options &opt, std::string &error)
{
    std::string v;
    long n = 0;
    if (a == "--rate") {
        if (!values.next(a, v))
            return false;
        // Only the range is checked at this point; a rate of 0, meaning "keep the source's rate",
        // comes only from the default and never from the command line.
        if (!parseInt(v, 8000, 192000, n)) {
            error = "--rate wants a sample rate in Hz (8000 to 192000), not \"" + v + "\"";
            return false;
        }
        opt.rate = int(n);
    } else if (a == "--normalize") {
        opt.normalize = true;
    } else {
        error = "unknown option " + a + " in -ssrc( ... )";
        return false;
    }
    return true;
}

bool ac3encOption(const std::string &a, OptionValues &values, Options &opt, std::string &error)
{
    std::string v;
    long n = 0;
    // This group knows a single option, so anything other than -b is rejected before a value is
    // consumed.
    if (a != "-b") {
        error = "unknown option " + a + " in -ac3enc( ... )";
        return false;
    }
    if (!values.next(a, v))
        return false;
    if (!parseInt(v, 32, 640, n)) {
        error = "-b wants an AC3 bit rate in kbit/s (32 to 640), not \"" + v + "\"";
        return false;
    }
    opt.ac3Kbits = int(n);
    return true;
}

bool otaOption(const std::string &a, OptionValues &values, Options &opt, std::string &error)
{
    std::string v;
    long n = 0;
    if (a != "-d") {
        error = "unknown option " + a + " in -ota( ... )";
        return false;
    }
    if (!values.next(a, v))
        return false;
    // With "auto", delayMs keeps whatever value it already had.
    if (v == "auto") {
        opt.delayAuto = true;
        return true;
    }
    // The sign is removed first because parseInt's range starts at 0. For example "-250" leaves t
    // = "250", n = 250, and delayMs becomes -250.
    std::string t = v;
    bool neg = !t.empty() && t[0] == '-';
    if (neg || (!t.empty() && t[0] == '+'))
        t = t.substr(1);
    // The t[1] == 'x' test turns away hex forms such as "0x10", which parseInt would otherwise
    // take as 16, so a delay is decimal milliseconds only.
    if (!parseInt(t, 0, 3600000, n) || (t.size() > 1 && t[1] == 'x')) {
        error = "-d wants \"auto\" or a delay in milliseconds, not \"" + v + "\"";
        return false;
    }
    // A numeric delay clears delayAuto, so a later "-d 100" replaces an earlier "-d auto" and the
    // reverse as well.
    opt.delayAuto = false;
    opt.delayMs = int(neg ? -n : n);
    return true;
}

// An option inside the group `group` ("" outside any group).
bool groupOption(const std::string &group, const std::string &a, OptionValues &values, Options &opt, std::string &error)
{
    // The group decides which table of options applies; an empty group, meaning outside all
    // groups, ends in the error below.
    if (group == "core")
        return coreOption(a, values, opt, error);
    if (group == "ssrc")
        return ssrcOption(a, values, opt, error);
    if (group == "ac3enc")
        return ac3encOption(a, values, opt, error);
    if (group == "ota")
        return otaOption(a, values, opt, error);
    error = "unexpected argument \"" + a + "\" outside an option group (see --help)";
    return false;
}

// "-name(" opens the group `name`, unless one is open already or the name is unknown.
bool openGroup(const std::string &a, std::string &group, std::string &error)
{
    // Groups do not nest, so a group must be closed with ")" before the next one is opened.
    if (!group.empty()) {
        error = "group " + a + " opened inside -" + group + "( ... ): close it with \")\" first";
        return false;
    }
    // Drops the leading '-' and the trailing '(', so "-ssrc(" becomes "ssrc".
    group = a.substr(1, a.size() - 2);
    if (group != "core" && group != "ssrc" && group != "ac3enc" && group != "ota") {
        error = "unknown option group " + a + " (known: -core( -ssrc( -ac3enc( -ota( )";
        return false;
    }
    return true;
}

} // namespace

bool parseOptions(const std::vector<std::string> &args, Options &opt, std::string &error)
{
    std::string group; // "" outside any group
    // Opening -ac3enc( selects AC3 output even when it is empty, so "-ac3enc( )" alone gives AC3
    // at the default 384 kbit/s.
    bool sawAc3Group = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Help ends parsing at once and returns success, so arguments after it are never checked
        // and input and output are not required.
        if (a == "--help" || a == "-h" || a == "-help") {
            opt.help = true;
            return true;
        }
        // A group still open when the arguments run out is accepted, because nothing after the
        // loop checks it.
        if (a == ")") {
            if (group.empty()) {
                error = "\")\" without an open group";
                return false;
            }
            group.clear();
            continue;
        }
        // Requiring more than two characters keeps "-(" from counting as a group opener; a bare
        // "(" or "-(" goes on as an ordinary argument and fails there.
        if (a.size() > 2 && a[0] == '-' && a.back() == '(') {
            if (!openGroup(a, group, error))
                return false;
            if (group == "ac3enc")
                sawAc3Group = true;
            continue;
        }
        // Built afresh for each argument but bound to the loop's i, so a value taken by next()
        // advances this loop.
        OptionValues values{args, i, error};
        if (!groupOption(group, a, values, opt, error))
            return false;
    }
    opt.ac3 = sawAc3Group;
    // Input and output are the only required options; the stream defaults to the first audio
    // stream found.
    if (opt.input.empty()) {
        error = "no input file: give -core( -input FILE ... )";
        return false;
    }
    if (opt.output.empty()) {
        error = "no output file: give -core( ... -output FILE )";
        return false;
    }
    return true;
}

const char *helpText()
{
    return R"HELP(Usage: besweet -core( -input IN -substream ID -output OUT [-2ch] ) [GROUPS...]

Converts one audio stream of DVD-Video material to a 16-bit PCM WAV file or to AC3.

IN is one of
  - a VOB file or any MPEG program stream (for example the joined audio of several VOB files),
  - a list file naming VOB files, one path a line (CR LF or LF line ends; relative paths are
    taken from the list file's folder; letter case of names is ignored). The files are read as
    one continuous stream, in the order given.

Groups (each opened by its word and closed by a lone ")"):
  -core( -input IN -output OUT -substream ID -2ch )
        ID picks the stream: 0x80-0x87 AC3, 0x88-0x8F DTS, 0xA0-0xA7 LPCM (private stream 1),
        0xC0-0xDF MPEG audio. Without -substream the first audio stream found is used.
        -2ch downmixes to stereo (otherwise the source's channels are kept).
  -ssrc( --rate HZ --normalize )
        --rate resamples to HZ (default: the source's rate). --normalize reads the stream twice:
        once to find the peak, once to write it raised to just under full scale (never clipped).
  -ac3enc( -b KBITS )
        write AC3 at KBITS kbit/s (default 384) and 48000 Hz instead of WAV.
  -ota( -d auto | -d MS )
        auto (default): the audio is placed on the video's time line by its time stamps; gaps
        in the audio become silence, and the output lasts exactly as long as the video of the
        input (time from the navigation packs, else from the video stream). MS: additionally
        delays the audio by MS milliseconds (negative: earlier).

Example (as the conversion run calls it):
  besweet -core( -input "/work/Riped.lst" -substream 0x80 -output "/work/riped.wav" -2ch ) \
          -ssrc( --rate 44100 --normalize ) -ota( -d auto )

Output: one line "progress: N%" on standard output whenever the percentage changes. The result
is written where no other program can reach it and takes its name only when complete, replacing
a file or a link of that name (a link is never followed); on failure or when stopped nothing is
left.
Exit status: 0 on success, 1 on bad input (missing file, stream not present, undecodable),
2 on a bad command line.
)HELP";
}

} // namespace besweet
