// SPDX-License-Identifier: GPL-3.0-or-later
#include "vStrip/options.h"

#include <cstdlib>

namespace tw {

static bool parseInt(const std::string &s, long long &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return end && *end == 0;
}

static bool parseHex(const std::string &s, int &v)
{
    if (s.size() < 3 || s.size() > 4 || (s[0] != '0') || (s[1] != 'x' && s[1] != 'X'))
        return false;
    char *end = nullptr;
    long x = std::strtol(s.c_str() + 2, &end, 16);
    if (!end || *end)
        return false;
    v = int(x);
    return true;
}

bool parseVStripArgs(const std::vector<std::string> &args, VStripOptions &opt, std::string &error)
{
    bool haveOut = false, join = false, demux = false;
    int pendingBd = -1; // index in opt.streams of a 0xBD waiting for its substream
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        long long n = 0;
        int hex = 0;
        if (a == "--help" || a == "-h" || a == "-?" || a == "/?") {
            opt.mode = VStripOptions::Mode::Help;
            return true;
        } else if (parseHex(a, hex)) {
            if (hex >= 0xBC) {
                opt.streams.push_back({hex, -1});
                pendingBd = hex == 0xBD ? int(opt.streams.size()) - 1 : -1;
            } else if (pendingBd >= 0) {
                opt.streams[pendingBd].sub = hex;
                pendingBd = -1;
            } else {
                opt.streams.push_back({0xBD, hex}); // a bare substream id: private stream 1
            }
            continue;
        } else if (a.rfind("-2!p", 0) == 0) {
            if (!parseInt(a.substr(4), n) || n < 1) {
                error = "bad chain number in " + a;
                return false;
            }
            opt.ripChain = int(n);
        } else if (a.rfind("-!do", 0) == 0) {
            opt.output = a.substr(4);
            demux = true;
        } else if (a.rfind("-!o", 0) == 0) {
            opt.output = a.substr(3);
            join = true;
        } else if (a.rfind("-i", 0) == 0) {
            opt.ifo = a.substr(2);
            if (opt.ifo.empty()) {
                error = "-i needs the IFO file right after it";
                return false;
            }
        } else if (a.rfind("-o", 0) == 0) {
            opt.output = a.substr(2);
            haveOut = true;
        } else if (a.rfind("-$", 0) == 0) {
            if (!parseInt(a.substr(2), n) || n < 1) {
                error = "bad piece size in " + a;
                return false;
            }
            opt.splitMegabytes = n;
        } else if (a.rfind("-s", 0) == 0) {
            // "all" keeps what "forced" keeps: every stream (for a DVD that keeps them selectable)
            if (a != "-sall" && !d2v::parseSubtitleChoice(a.substr(2), opt.subtitles)) {
                error = "-s takes none, forced, all or a subpicture stream's number 0..31: " + a;
                return false;
            }
            if (a == "-sall")
                opt.subtitles = {d2v::SubtitleChoice::Kind::Forced, 0};
        } else if (a.rfind("-p", 0) == 0) {
            if (!parseInt(a.substr(2), n) || n < 1) {
                error = "bad chain number in " + a;
                return false;
            }
            opt.describeChain = int(n);
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (!a.empty()) {
            opt.inputs.push_back(a);
        }
        pendingBd = -1;
    }
    if ((haveOut || join || demux) && opt.output.empty()) {
        error = "the output option needs a file name right after it";
        return false;
    }
    if (int(haveOut) + int(join) + int(demux) > 1) {
        error = "give only one of -o, -!o and -!do";
        return false;
    }
    if (demux) {
        opt.mode = VStripOptions::Mode::Demux;
        if (opt.streams.size() != 1) {
            error = "-!do writes one elementary stream: name exactly one stream";
            return false;
        }
    } else if (join) {
        opt.mode = VStripOptions::Mode::Join;
        if (opt.streams.empty()) {
            error = "-!o needs the stream(s) to keep, for example 0xBD 0x80";
            return false;
        }
    } else if (haveOut) {
        opt.mode = VStripOptions::Mode::Rip;
        if (!opt.ripChain) {
            error = "-o needs the chain to rip: -2!p<chain>";
            return false;
        }
    } else {
        opt.mode = opt.describeChain ? VStripOptions::Mode::Describe : VStripOptions::Mode::List;
    }
    if (opt.mode == VStripOptions::Mode::Join || opt.mode == VStripOptions::Mode::Demux) {
        if (opt.inputs.empty()) {
            error = "name the VOB files (a VOB, a list file or @list)";
            return false;
        }
    }
    return true;
}

bool streamWanted(const std::vector<StreamSel> &sel, int id, int sub)
{
    for (const auto &s : sel)
        if (s.id == id && (id != 0xBD || s.sub < 0 || s.sub == sub))
            return true;
    return false;
}

} // namespace tw
