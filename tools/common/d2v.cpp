// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/d2v.h"
#include "common/casefold.h"
#include "common/ps_packs.h"
#include "common/safe_output.h"
#include "common/subpicture_scan.h"
#include "common/subtitle_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tw::d2v {

// Maps an MPEG frame_rate_code to frames per second as a fraction; any code outside 1..8 gives
// {0,1}, which the sequence header handler takes as "keep the rate already set".
std::pair<int, int> frameRateForCode(int code)
{
    switch (code) {
    case 1:
        return {24000, 1001};
    case 2:
        return {24, 1};
    case 3:
        return {25, 1};
    case 4:
        return {30000, 1001};
    case 5:
        return {30, 1};
    case 6:
        return {50, 1};
    case 7:
        return {60000, 1001};
    case 8:
        return {60, 1};
    default:
        return {0, 1};
    }
}

// Linear search in file order, so with duplicate keys the first one wins; an absent key returns
// `fallback` unchanged.
std::string Project::option(const std::string &key, const std::string &fallback) const
{
    for (const auto &[k, v] : options)
        if (k == key)
            return v;
    return fallback;
}

// The pointer points into `streams` and stays valid only while that vector is not resized or
// reassigned; the first stream with the id wins, and an unknown id gives nullptr.
const SubpictureStream *Subtitles::stream(int id) const
{
    for (const auto &s : streams)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Binary search that relies on the GOPs being sorted by firstFrame, which readGops enforces. For
// firstFrames 0, 12, 24 and frame 13: mid=1 (12<=13, lo=1), then mid=2 (24>13, hi=2), giving 1. A
// frame before the first GOP gives 0, one past the end gives the last GOP, and an empty index
// gives 0.
size_t Project::gopForFrame(int64_t frame) const
{
    if (gops.empty())
        return 0;
    size_t lo = 0, hi = gops.size();
    while (hi - lo > 1) { // last GOP whose first frame <= frame
        size_t mid = (lo + hi) / 2;
        if (gops[mid].firstFrame <= frame)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// ---------------------------------------------------------------------------------------------
// Serving: which pictures make each served frame

namespace {

// These names are the serve= values of the Video line, and readVideoField parses them back, so the
// two must stay in step; Coded falls to the default.
const char *serveName(Serve s)
{
    switch (s) {
    case Serve::Display:
        return "display";
    case Serve::Film:
        return "film";
    default:
        return "coded";
    }
}

// Returns picture i's flag digit, or a plain two-field flag in the stream's field order (2 top
// first, 0 bottom first) when the GOP has no digit there, as with version 1 projects.
int flagOf(const GopEntry &g, int i, bool tff)
{
    if (size_t(i) < g.flags.size() && g.flags[size_t(i)] >= '0' && g.flags[size_t(i)] <= '3')
        return g.flags[size_t(i)] - '0';
    return tff ? 2 : 0;
}

// Calls f(picture, flag) for every picture in display order.
template <typename F> void forEachPicture(const Project &p, F &&f)
{
    // Picture numbers are firstFrame + i, so with the contiguous GOPs readGops requires they run
    // 0, 1, 2, ... over the whole project.
    for (const auto &g : p.gops)
        for (int i = 0; i < g.frameCount; ++i)
            f(g.firstFrame + i, flagOf(g, i, p.video.topFieldFirst));
}

// Counts the n for which (10n + 5) / 4 < fields, which is the number of frames the Film loop in
// servedFrames emits. For 1200 fields, (4800 - 5 + 9) / 10 = 480; for 2 fields, 1; for 1 field, 0.
int64_t filmFrameCount(int64_t fields)
{
    return fields * 4 > 5 ? (fields * 4 - 5 + 9) / 10 : 0;
}

} // namespace

std::vector<ServedFrame> Project::servedFrames() const
{
    std::vector<ServedFrame> out;
    // Display and Film emit video.frames entries; Coded emits video.pictures entries, which for
    // Coded are the same number.
    out.reserve(size_t(std::max<int64_t>(0, video.frames)));
    if (video.serve == Serve::Coded) {
        for (int64_t i = 0; i < video.pictures; ++i)
            out.push_back({i, i});
        return out;
    }
    // The fields in display order: picture and parity (true = top).
    struct Field {
        int64_t picture;
        bool top;
    };
    std::vector<Field> fields;
    fields.reserve(size_t(video.fields));
    forEachPicture(*this, [&](int64_t pic, int flag) {
        bool top = (flag & 2) != 0;
        // Each picture gives two fields, or three with repeat_first_field, starting with the
        // parity in bit 2 and alternating: flag 3 gives top, bottom, top.
        for (int k = 0; k < 2 + (flag & 1); ++k, top = !top)
            fields.push_back({pic, top});
    });
    // No GOPs means no fields, so Display and Film both serve nothing.
    if (fields.empty())
        return out;
    if (video.serve == Serve::Film) {
        // Served frame n takes the picture shown at field (10n + 5) / 4. With flags 3 0 1 2
        // (pictures A B C D, ten fields), n = 0..3 picks fields 1, 3, 6, 8, which gives A, B, C,
        // D: one frame per film picture.
        for (int64_t n = 0; (10 * n + 5) / 4 < int64_t(fields.size()); ++n) {
            const int64_t pic = fields[size_t((10 * n + 5) / 4)].picture;
            out.push_back({pic, pic});
        }
        return out;
    }
    // Pairs fields in display order. With flags 3 0 1 2 the pairs are A/A, A top with B bottom, B
    // top with C bottom, C/C and D/D: five frames, two of them woven from two pictures. The count
    // (fields + 1) / 2 matches applyFieldOperation's Display frames.
    for (size_t k = 0; k < fields.size(); k += 2) {
        const Field &a = fields[k];
        // An odd last field is paired with itself, so it has the same parity and falls to the
        // whole-picture branch.
        const Field &b = k + 1 < fields.size() ? fields[k + 1] : a;
        if (a.top != b.top)
            out.push_back({a.top ? a.picture : b.picture, a.top ? b.picture : a.picture});
        else
            out.push_back({a.picture, a.picture}); // broken field order: the whole picture
    }
    return out;
}

bool servesProgressiveFrames(const VideoInfo &v)
{
    if (v.progressive)
        return true;
    // A progressiveFrames of 0 ("unknown") is below any positive picture count, so it never counts
    // as all progressive here.
    if (v.pictures <= 0 || v.progressiveFrames < v.pictures)
        return false;
    // Every picture a progressive frame: repeated fields woven into the next frame would join
    // two pictures in one served frame.
    return v.serve != Serve::Display || v.fields == 2 * v.pictures;
}

// Running field totals: flags 3 0 1 2 give 0, 3, 5, 8 and the total 10, which is the field
// numbering the header describes for subtitle units.
std::vector<int64_t> Project::pictureFields() const
{
    std::vector<int64_t> out;
    out.reserve(size_t(std::max<int64_t>(0, video.pictures)) + 1);
    int64_t field = 0;
    forEachPicture(*this, [&](int64_t, int flag) {
        out.push_back(field);
        field += 2 + (flag & 1);
    });
    out.push_back(field);
    return out;
}

// Recomputes pictures, fields and the film share from the GOP flags, then picks the serving and
// derives the served rate and frame count from them.
void applyFieldOperation(Project &p, int fo)
{
    VideoInfo &v = p.video;
    int64_t pictures = 0, fields = 0, filmFields = 0;
    int prevFlag = -1, prevFields = 0;
    bool prevFilm = false;
    forEachPicture(p, [&](int64_t, int flag) {
        ++pictures;
        const int n = 2 + (flag & 1);
        fields += n;
        // A picture is film when its repeat flag alternates with its neighbour's.
        const bool film = prevFlag >= 0 && ((flag & 1) != (prevFlag & 1));
        if (film) {
            filmFields += n;
            if (!prevFilm)
                filmFields += prevFields;
        }
        prevFilm = film;
        prevFlag = flag;
        prevFields = n;
    });
    v.pictures = pictures;
    v.fields = fields;
    // Integer division truncates the percentage; an empty project gives 0 rather than dividing by
    // zero.
    v.filmPercent = fields ? int(filmFields * 100 / fields) : 0;
    // Only the 30000/1001 and 30/1 coded rates can be served as film.
    const bool ntscRate =
        (v.codedRateNum == 30000 && v.codedRateDen == 1001) || (v.codedRateNum == 30 && v.codedRateDen == 1);
    // fo values other than 1 and 2, and fo=1 on a stream that fails the film test, all serve
    // Display.
    if (fo == 2) {
        v.serve = Serve::Coded;
        v.rateNum = v.codedRateNum;
        v.rateDen = v.codedRateDen;
        v.frames = pictures;
    } else if (fo == 1 && ntscRate && filmFields * 2 >= fields && fields > 0) {
        v.serve = Serve::Film;
        // 4/5 of the coded rate: 30/1 becomes 24/1 and 30000/1001 becomes 24000/1001, keeping the
        // denominator.
        v.rateNum = v.codedRateNum == 30 ? 24 : 24000;
        v.rateDen = v.codedRateDen;
        v.frames = filmFrameCount(fields);
    } else {
        v.serve = Serve::Display;
        v.rateNum = v.codedRateNum;
        v.rateDen = v.codedRateDen;
        // One frame per field pair, rounded up for an odd last field, matching the pairing in
        // servedFrames.
        v.frames = (fields + 1) / 2;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing and reading

bool writeProject(const fs::path &path, const Project &p, std::string &error)
{
    // Each file name is written as one line and read back with getline, so a CR or LF inside a
    // name would break the file list.
    for (const auto &f : p.files) {
        if (f.find_first_of("\r\n") != std::string::npos) {
            error = "file name holds a line break: " + f;
            return false;
        }
    }
    std::ostringstream out;
    // readVersion expects exactly these two words on the first line.
    out << kMagic << ' ' << kVersion << '\n';
    out << "Files " << p.files.size() << '\n';
    for (const auto &f : p.files)
        out << f << '\n';
    out << "Options";
    for (const auto &[k, v] : p.options)
        out << ' ' << k << '=' << v;
    out << '\n';
    const VideoInfo &v = p.video;
    out << "Video " << (v.mpeg2 ? "mpeg2" : "mpeg1") << ' ' << v.width << 'x' << v.height << " dar=" << v.darNum << ':'
        << v.darDen << " rate=" << v.rateNum << '/' << v.rateDen << " tff=" << (v.topFieldFirst ? 1 : 0)
        << " progressive=" << (v.progressive ? 1 : 0) << " frames=" << v.frames << " serve=" << serveName(v.serve)
        << " coded=" << v.codedRateNum << '/' << v.codedRateDen << " pictures=" << v.pictures << " fields=" << v.fields
        << " film=" << v.filmPercent << " progframes=" << v.progressiveFrames << '\n';
    out << "Gops " << p.gops.size() << '\n';
    for (const auto &g : p.gops) {
        out << g.file << ' ' << g.offset << ' ' << g.firstFrame << ' ' << g.frameCount << ' ' << g.pts << ' '
            << (g.closed ? 'c' : 'o') << ' ';
        // readGops in version 2 rejects a flags word whose length differs from the picture count.
        // A GOP without one digit per picture therefore gets plain digits in the stream's field
        // order.
        if (g.flags.size() == size_t(g.frameCount))
            out << g.flags;
        else
            out << std::string(size_t(g.frameCount), v.topFieldFirst ? '2' : '0');
        out << '\n';
    }
    out << subtitleLines(p.subtitles);
    out << "End\n";

    const fs::path target = resolveCaseBlind(path);
    SafeOutput file;
    const std::string s = out.str();
    // (the error names the file and the cause)
    return file.create(target, error) && file.write(s.data(), s.size(), error) && file.commit(error);
}

namespace {

// Accepts an optional leading '-' followed by decimal digits only, with no '+', spaces or empty
// digit run. `out` is left untouched on failure.
bool parseInt(const std::string &s, int64_t &out)
{
    if (s.empty())
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // Checking before multiplying keeps v * 10 + 9 inside int64_t. Magnitudes above
        // 9223372036854775799 are refused, so INT64_MIN is never produced.
        if (v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

// Splits on whitespace, so runs of spaces collapse and an empty or blank line gives no words.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Splits at the first `sep`; both parts must be 1..100000. "720x480" gives 720 and 480, while
// "0:1", "-4:3" and "4" are refused. `a` and `b` change only on success.
bool parseRatio(const std::string &s, char sep, int &a, int &b)
{
    auto pos = s.find(sep);
    int64_t x, y;
    if (pos == std::string::npos || !parseInt(s.substr(0, pos), x) || !parseInt(s.substr(pos + 1), y) || x <= 0 ||
        y <= 0 || x > 100000 || y > 100000)
        return false;
    a = int(x);
    b = int(y);
    return true;
}

// A project's lines, one at a time (without the CR of a CR LF end), and its complaints, which
// name the file and the line.
class ProjectLines {
public:
    // `error_` refers to the caller's string, so the object must not outlive it; each failure
    // message is written there.
    ProjectLines(std::istream &in, std::string name, std::string &error)
        : in_(in), name_(std::move(name)), error_(error)
    {}

    std::string line;

    // Strips only one trailing CR, so both LF and CR LF files read the same; lineNo_ counts lines
    // read so far.
    bool next()
    {
        if (!std::getline(in_, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++lineNo_;
        return true;
    }

    // Always returns false, so readers can `return l.fail(...)`; the line number is that of the
    // last line read, or 0 before any line.
    bool fail(const std::string &what)
    {
        error_ = name_ + ", line " + std::to_string(lineNo_) + ": " + what;
        return false;
    }

private:
    std::istream &in_;
    std::string name_;
    std::string &error_;
    int lineNo_ = 0;
};

// "<magic> <version>": the versions this reader knows.
bool readVersion(ProjectLines &l, int &version)
{
    if (!l.next())
        return l.fail("empty file");
    auto w = words(l.line);
    int64_t ver;
    if (w.size() != 2 || w[0] != kMagic || !parseInt(w[1], ver))
        return l.fail("not a Tarnwick project (first line must be \"" + std::string(kMagic) + " <version>\")");
    // Only the current version and version 1 are read; any other number, older or newer, is
    // refused.
    if (ver != kVersion && ver != 1)
        return l.fail("project version " + w[1] + " is not supported (this reader knows 1 to " +
                      std::to_string(kVersion) + ")");
    version = int(ver);
    return true;
}

// "Files <count>" and the files, relative ones taken from the project's folder `base`.
bool readFiles(ProjectLines &l, const fs::path &base, Project &p)
{
    int64_t n;
    if (!l.next())
        return l.fail("file list missing");
    auto w = words(l.line);
    // The count must be 1..100000: a project always has at least one file.
    if (w.size() != 2 || w[0] != "Files" || !parseInt(w[1], n) || n <= 0 || n > 100000)
        return l.fail("expected \"Files <count>\"");
    for (int64_t i = 0; i < n; ++i) {
        if (!l.next())
            return l.fail("file list ends early");
        if (l.line.empty())
            return l.fail("empty file name");
        fs::path f(l.line);
        // Relative names are joined to `base`, the project's own folder, before the case-blind
        // lookup.
        if (f.is_relative())
            f = base / f;
        p.files.push_back(resolveCaseBlind(f).string());
    }
    return true;
}

// "Options key=value ...".
bool readOptions(ProjectLines &l, Project &p)
{
    // Accepts a bare "Options" line as well as one with words; substr(7) drops the keyword.
    if (!l.next() || (l.line != "Options" && l.line.rfind("Options ", 0) != 0))
        return l.fail("expected the Options line");
    for (const auto &w : words(l.line.substr(7))) {
        auto eq = w.find('=');
        // A word without '=' becomes a key with an empty value. Duplicate keys are kept in order,
        // and option() returns the first.
        if (eq == std::string::npos)
            p.options.emplace_back(w, "");
        else
            p.options.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
    return true;
}

// One key=value word of the Video line; keys this version does not know are passed over.
bool readVideoField(ProjectLines &l, const std::string &word, int version, VideoInfo &video)
{
    auto eq = word.find('=');
    // Without '=' the whole word is the key and the value is empty, which every numeric key below
    // refuses.
    std::string k = word.substr(0, eq), v = eq == std::string::npos ? "" : word.substr(eq + 1);
    int64_t x;
    if (k == "dar") {
        if (!parseRatio(v, ':', video.darNum, video.darDen))
            return l.fail("bad dar");
    } else if (k == "rate") {
        if (!parseRatio(v, '/', video.rateNum, video.rateDen))
            return l.fail("bad rate");
    } else if (k == "tff") {
        if (!parseInt(v, x))
            return l.fail("bad tff");
        video.topFieldFirst = x != 0;
    } else if (k == "progressive") {
        if (!parseInt(v, x))
            return l.fail("bad progressive");
        video.progressive = x != 0;
    } else if (k == "frames") {
        if (!parseInt(v, x) || x < 0)
            return l.fail("bad frames");
        video.frames = x;
    } else if (version >= 2 && k == "serve") {
        if (v == "display")
            video.serve = Serve::Display;
        else if (v == "film")
            video.serve = Serve::Film;
        else if (v == "coded")
            video.serve = Serve::Coded;
        else
            return l.fail("bad serve");
    } else if (version >= 2 && k == "progframes") {
        if (!parseInt(v, x) || x < 0)
            return l.fail("bad progframes");
        video.progressiveFrames = x;
    } else if (version >= 2 && k == "coded") {
        if (!parseRatio(v, '/', video.codedRateNum, video.codedRateDen))
            return l.fail("bad coded rate");
    }
    return true;
}

// "Video mpeg1|mpeg2 <w>x<h> key=value ...".
bool readVideo(ProjectLines &l, int version, VideoInfo &video)
{
    if (!l.next())
        return l.fail("expected the Video line");
    auto w = words(l.line);
    if (w.size() < 3 || w[0] != "Video" || (w[1] != "mpeg1" && w[1] != "mpeg2"))
        return l.fail("expected \"Video mpeg1|mpeg2 <w>x<h> ...\"");
    video.mpeg2 = w[1] == "mpeg2";
    if (!parseRatio(w[2], 'x', video.width, video.height))
        return l.fail("bad picture size " + w[2]);
    for (size_t i = 3; i < w.size(); ++i)
        if (!readVideoField(l, w[i], version, video))
            return false;
    // Version 1 projects serve each picture once, and their single rate stands for the coded rate
    // too.
    if (version < 2) { // no flags: every picture served once
        video.serve = Serve::Coded;
        video.codedRateNum = video.rateNum;
        video.codedRateDen = video.rateDen;
    }
    return true;
}

// "Gops <count>" and the GOP index, in frame order; `frames` gets the frames they hold.
bool readGops(ProjectLines &l, int version, Project &p, int64_t &frames)
{
    int64_t n;
    if (!l.next())
        return l.fail("expected the Gops line");
    {
        auto w = words(l.line);
        // A count of 0 is allowed here.
        if (w.size() != 2 || w[0] != "Gops" || !parseInt(w[1], n) || n < 0)
            return l.fail("expected \"Gops <count>\"");
    }
    // The reservation is capped at 2^20 entries, so a huge count in the file does not allocate
    // memory before its lines are read.
    p.gops.reserve(size_t(std::min<int64_t>(n, 1 << 20)));
    int64_t expectFrame = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!l.next())
            return l.fail("GOP index ends early");
        auto w = words(l.line);
        GopEntry g;
        int64_t file, off, first, count, pts;
        // Seven words in version 2 (the flags column added), six in version 1.
        if (w.size() != (version >= 2 ? 7u : 6u) || !parseInt(w[0], file) || !parseInt(w[1], off) ||
            !parseInt(w[2], first) || !parseInt(w[3], count) || !parseInt(w[4], pts) || (w[5] != "c" && w[5] != "o"))
            return l.fail("bad GOP line");
        if (version >= 2) {
            // Exactly one digit 0..3 per picture, the form flagOf and forEachPicture expect.
            if (int64_t(w[6].size()) != count || w[6].find_first_not_of("0123") != std::string::npos)
                return l.fail("bad GOP flags");
            g.flags = w[6];
        }
        // Each GOP must start where the previous one ended (the first at 0): after a GOP of 12
        // pictures at 0, the next must start at 12. gopForFrame and the picture numbering rely on
        // this. A GOP of zero pictures is allowed.
        if (file < 0 || file >= int64_t(p.files.size()) || off < 0 || count < 0 || first != expectFrame)
            return l.fail("GOP line out of order or out of range");
        g.file = int(file);
        g.offset = uint64_t(off);
        g.firstFrame = first;
        g.frameCount = int(count);
        g.pts = pts;
        g.closed = w[5] == "c";
        expectFrame = first + count;
        p.gops.push_back(g);
    }
    // The total pictures the index holds, checked against the Video line by checkFrameTotals.
    frames = expectFrame;
    return true;
}

// The Video line's totals against the GOP index's `frames`.
bool checkFrameTotals(ProjectLines &l, int version, Project &p, int64_t frames)
{
    // Version 1 has no flags: frames must equal the pictures, and each picture shows two fields.
    if (version < 2) {
        if (frames != p.video.frames)
            return l.fail("GOP frame counts do not add up to the frame total");
        p.video.pictures = frames;
        p.video.fields = 2 * frames;
        return true;
    }
    // The served rate and frame count follow from the flags and the serving chosen.
    Project check;
    check.gops = p.gops;
    check.video = p.video;
    // Maps the stored serving back to the fo that would have chosen it. A film project whose flags
    // no longer pass the film test comes back as Display and is refused below.
    const int fo = p.video.serve == Serve::Film ? 1 : p.video.serve == Serve::Coded ? 2 : 0;
    applyFieldOperation(check, fo);
    // Rates are compared by cross-multiplying, so 48000/2002 matches 24000/1001.
    if (check.video.serve != p.video.serve || check.video.frames != p.video.frames ||
        int64_t(check.video.rateNum) * p.video.rateDen != int64_t(p.video.rateNum) * check.video.rateDen)
        return l.fail("GOP frame counts do not add up to the frame total");
    // The stored VideoInfo is replaced by the recomputed one, so pictures, fields and filmPercent
    // come from the flags, not from the Video line.
    p.video = check.video;
    return true;
}

} // namespace

bool readProject(const fs::path &path, Project &p, std::string &error)
{
    const fs::path real = resolveCaseBlind(path);
    std::ifstream in(real, std::ios::binary);
    if (!in) {
        error = "cannot open project " + path.string();
        return false;
    }
    // The project is reset first; on failure it keeps whatever was read up to the failing line.
    p = Project{};
    ProjectLines l(in, real.string(), error);
    int version = kVersion;
    int64_t frames = 0;
    // Each reader consumes the next line, so they must run in the file's order: version, files,
    // options, video, GOPs, totals.
    if (!readVersion(l, version) || !readFiles(l, real.parent_path(), p) || !readOptions(l, p) ||
        !readVideo(l, version, p.video) || !readGops(l, version, p, frames) || !checkFrameTotals(l, version, p, frames))
        return false;
    // Lines before End: the subtitles, and whatever a later version adds (passed over).
    for (;;) {
        if (!l.next())
            return l.fail("the End line is missing: the project is incomplete");
        if (l.line == "End")
            return true;
        std::string why;
        // Only a line the subtitle reader calls Bad stops reading; any other line before End is
        // passed over. Nothing after End is read.
        if (readSubtitleLine(words(l.line), p.files.size(), p.subtitles, why) == LineRead::Bad)
            return l.fail(why);
    }
}

// ---------------------------------------------------------------------------------------------
// Indexing

// Finds start codes in the video elementary stream as it arrives in PES payloads and keeps the
// GOP index. Between start codes it jumps from one 0x01 byte to the next (memchr); header fields
// and start codes that straddle payloads are collected byte by byte.
class EsScanner {
public:
    explicit EsScanner(Project &p) : p_(p) {}

    // A PES time stamp stays pending until a picture start code lies wholly in the payload that
    // carried it; it is then given to that picture only.
    void payload(const uint8_t *data, size_t size, int file, uint64_t packOffset, bool hasPts, int64_t pts)
    {
        if (hasPts) {
            pesPts_ = pts;
            pesPtsPending_ = true;
        }
        size_t i = 0;
        while (i < size) {
            // Byte by byte only while a header's fields are being collected or a start code may
            // straddle the previous payload; elsewhere jump from one 0x01 byte to the next.
            if (need_ || i < 3) {
                byte(data[i], i, file, packOffset);
                ++i;
                continue;
            }
            // A start code whose value byte is at k >= i has its 0x01 at k - 1 >= i - 1.
            const uint8_t *q = data + i - 1;
            const uint8_t *end = data + size;
            const uint8_t *hit = nullptr;
            while ((q = static_cast<const uint8_t *>(std::memchr(q, 0x01, size_t(end - q)))) != nullptr) {
                if (q + 1 < end && q[-1] == 0 && q[-2] == 0) {
                    hit = q;
                    break;
                }
                ++q;
            }
            if (!hit) {
                // No start code here: sc_ keeps the last four bytes so one that straddles into the
                // next payload is still found. This branch needs i >= 3, so the payload has at
                // least four bytes.
                sc_ = (uint32_t(end[-4]) << 24) | (uint32_t(end[-3]) << 16) | (uint32_t(end[-2]) << 8) | end[-1];
                break;
            }
            // Seeding sc_ with the prefix makes byte() see 0x000001xx when it takes the value
            // byte.
            sc_ = 0x00000001u;
            i = size_t(hit + 1 - data);
            byte(data[i], i, file, packOffset);
            ++i;
        }
        // Remembered for a start code whose prefix began in this payload but whose value byte
        // arrives in the next.
        prevFile_ = file;
        prevOffset_ = packOffset;
    }

    // Closes the open GOP. A progressive sequence counts every picture as a progressive frame, and
    // the sequence header always marks MPEG-1 as progressive.
    void finish()
    {
        closeGop();
        p_.video.frames = frames_;
        p_.video.progressiveFrames = p_.video.progressive ? frames_ : progressiveFrames_;
    }

    bool sawVideo() const { return sawSeq_; }

    // The GOP being read (the next one before the first); after finish, one anchor per GOP.
    size_t gopNow() const { return p_.gops.size() - (inGop_ || p_.gops.empty() ? 0 : 1); }
    const std::vector<GopAnchor> &anchors() const { return anchors_; }

private:
    // Header bytes are stored before the start code test, and a start code resets need_, so a
    // header cut short by a start code is never parsed.
    void byte(uint8_t b, size_t i, int file, uint64_t packOffset)
    {
        if (need_) {
            hdr_[have_++] = b;
            if (have_ == need_) {
                need_ = 0;
                header();
            }
        }
        sc_ = (sc_ << 8) | b;
        if ((sc_ & 0xFFFFFF00u) == 0x100u) {
            // With the value byte at i >= 3, all four start code bytes lie in this payload;
            // otherwise the start is credited to the previous payload's pack.
            const bool here = i >= 3;
            startCode(b, here ? file : prevFile_, here ? packOffset : prevOffset_, here);
        }
    }

    void startCode(uint8_t code, int file, uint64_t offset, bool inThisPes)
    {
        // Any start code ends the previous header collection; only codes listed below collect
        // bytes. The sequence header collects 8, of which header() reads the first four.
        need_ = have_ = 0;
        code_ = code;
        switch (code) {
        case 0xB3: // sequence header
            need_ = 8;
            sawSeq_ = true;
            seqPending_ = true;
            seqFile_ = file;
            seqOffset_ = offset;
            break;
        // GOP headers before the first sequence header are ignored, so the index starts at a point
        // where decoding can begin.
        case 0xB8: // GOP header
            if (!sawSeq_)
                break;
            need_ = 4;
            closeGop();
            cur_ = GopEntry{};
            // A sequence header seen since the last GOP moves the GOP's position back to that
            // header's pack, as the project format describes.
            cur_.file = seqPending_ ? seqFile_ : file;
            cur_.offset = seqPending_ ? seqOffset_ : offset;
            cur_.firstFrame = frames_;
            cur_.flags.clear();
            inGop_ = true;
            firstPicture_ = true;
            seqPending_ = false;
            break;
        // Pictures are counted at their start code; for a field pair the picture coding extension
        // of the second field takes the count back.
        case 0x00: // picture
            if (!inGop_)
                break;
            need_ = 2;
            ++frames_;
            ++cur_.frameCount;
            picPts_ = -1;
            tref_ = -1;
            if (inThisPes && pesPtsPending_) {
                picPts_ = pesPts_;
                pesPtsPending_ = false;
            }
            break;
        case 0xB5: // extension
            need_ = 5;
            break;
        default:
            break;
        }
    }

    void header()
    {
        const uint8_t *h = hdr_;
        switch (code_) {
        case 0xB3: {
            // Only the first sequence header sets the picture size, aspect and rate.
            if (haveInfo_)
                break;
            VideoInfo &v = p_.video;
            // 12-bit width and height packed in the first three bytes; the fourth holds the aspect
            // code (high nibble) and the frame rate code (low nibble).
            v.width = (h[0] << 4) | (h[1] >> 4);
            v.height = ((h[1] & 0x0F) << 8) | h[2];
            aspectCode_ = h[3] >> 4;
            auto [rn, rd] = frameRateForCode(h[3] & 0x0F);
            // An unknown rate code leaves the rate as it was (25/1 by default).
            if (rn) {
                v.rateNum = v.codedRateNum = rn;
                v.rateDen = v.codedRateDen = rd;
            }
            // MPEG-1 defaults, overridden if a sequence extension follows.
            v.mpeg2 = false;
            v.progressive = true;
            haveInfo_ = true;
            setDar();
            break;
        }
        case 0xB8:
            // closed_gop is bit 0x40 of the GOP header's fourth byte.
            cur_.closed = (h[3] & 0x40) != 0;
            break;
        case 0x00: {
            // The 10-bit temporal_reference is the picture's display position within the GOP and
            // so indexes its flag digit. The digit starts plain and may be refined by the picture
            // coding extension; '\0' marks positions no picture filled.
            const int tref = (h[0] << 2) | (h[1] >> 6);
            if (!firstField_) { // a new frame (not a frame's second field)
                tref_ = tref;
                if (cur_.flags.size() <= size_t(tref))
                    cur_.flags.resize(size_t(tref) + 1, '\0');
                if (!cur_.flags[size_t(tref)])
                    cur_.flags[size_t(tref)] = p_.video.topFieldFirst ? '2' : '0';
            }
            if (firstPicture_) {
                firstPicture_ = false;
                anchor_ = {picPts_, tref};
                if (picPts_ >= 0) {
                    // The GOP time stamp is moved back from this picture to display position 0 by
                    // tref frame durations. At 30000/1001 one frame is 3003 ticks, so PTS 48003
                    // with tref 2 gives 41997. The division truncates, to 3753 at 24000/1001.
                    const int64_t dur = 90000LL * p_.video.rateDen / p_.video.rateNum;
                    cur_.pts = picPts_ - tref * dur;
                }
            }
            break;
        }
        case 0xB5: {
            const int id = h[0] >> 4;
            // Only the first sequence extension counts; it makes the stream MPEG-2 and recomputes
            // the aspect ratio under MPEG-2 rules.
            if (id == 1 && !seqExtSeen_) { // sequence extension: this is MPEG-2
                seqExtSeen_ = true;
                p_.video.mpeg2 = true;
                p_.video.progressive = (h[1] & 0x08) != 0;
                setDar();
            } else if (id == 8) { // picture coding extension
                const int structure = h[2] & 0x03;
                // A frame picture carries top_field_first; for field pictures, a top field
                // (structure 1) coded first means top field first.
                const bool tff = structure == 3 ? (h[3] & 0x80) != 0 : structure == 1;
                if (!tffSeen_) {
                    tffSeen_ = true;
                    p_.video.topFieldFirst = tff;
                }
                // Only a frame picture or the first field of a pair sets the digit, and only for a
                // temporal reference within the flags: 2 x tff + rff, with rff possible only for
                // frame pictures.
                if (!firstField_ && inGop_ && tref_ >= 0 && size_t(tref_) < cur_.flags.size()) {
                    const bool rff = structure == 3 && (h[3] & 0x02) != 0;
                    cur_.flags[size_t(tref_)] = char('0' + (tff ? 2 : 0) + (rff ? 1 : 0));
                }
                if (structure == 3 && (h[4] & 0x80) && inGop_)
                    ++progressiveFrames_; // progressive_frame
                // Field pictures alternate first and second. The second undoes the count made at
                // its picture start code, so a field pair is one picture.
                if (structure != 3) {
                    if (firstField_) { // second field of a frame: not a new frame
                        firstField_ = false;
                        if (inGop_ && cur_.frameCount > 0) {
                            --frames_;
                            --cur_.frameCount;
                        }
                    } else {
                        firstField_ = true;
                    }
                } else {
                    firstField_ = false;
                }
            }
            break;
        }
        default:
            break;
        }
    }

    void setDar()
    {
        VideoInfo &v = p_.video;
        if (!v.width || !v.height)
            return;
        int n = 4, d = 3;
        if (v.mpeg2) {
            switch (aspectCode_) {
            // MPEG-2 aspect_ratio_information: 1 square samples (the display ratio is the
            // picture's own size), 3 16:9, 4 2.21:1, anything else 4:3.
            case 1:
                n = v.width;
                d = v.height;
                break;
            case 3:
                n = 16;
                d = 9;
                break;
            case 4:
                n = 221;
                d = 100;
                break;
            default:
                n = 4;
                d = 3;
                break;
            }
        } else {
            // MPEG-1 gives the pel aspect ratio (height/width of a pixel) in 1/10000.
            static const int pel[15] = {10000, 10000, 6735,  7031,  7615,  8055,  8437, 8935,
                                        9157,  9815,  10255, 10695, 10950, 11575, 12015};
            // Codes outside 1..14 use entry 1. With entry 1 (10000), a 720x480 picture gives
            // 7200000:4800000, reduced by the gcd to 3:2.
            const int code = aspectCode_ >= 1 && aspectCode_ <= 14 ? aspectCode_ : 1;
            n = v.width * 10000;
            d = v.height * pel[code];
        }
        const int g = std::gcd(n, d);
        v.darNum = n / g;
        v.darDen = d / g;
    }

    void closeGop()
    {
        if (inGop_) {
            // Damaged or missing temporal references leave holes: plain frames there.
            cur_.flags.resize(size_t(cur_.frameCount), '\0');
            for (char &c : cur_.flags)
                if (!c)
                    c = p_.video.topFieldFirst ? '2' : '0';
            p_.gops.push_back(cur_);
            // One anchor is pushed per closed GOP, so anchors_ stays index-aligned with p_.gops.
            anchors_.push_back(anchor_);
            anchor_ = GopAnchor{};
            inGop_ = false;
        }
    }

    Project &p_;
    // All ones, so no start code is matched before four real bytes have been seen.
    uint32_t sc_ = 0xFFFFFFFF;
    uint8_t code_ = 0;
    uint8_t hdr_[8] = {};
    int need_ = 0, have_ = 0;
    int prevFile_ = 0;
    uint64_t prevOffset_ = 0;
    bool pesPtsPending_ = false;
    int64_t pesPts_ = 0, picPts_ = -1;
    bool sawSeq_ = false, seqPending_ = false, haveInfo_ = false, seqExtSeen_ = false, tffSeen_ = false;
    int seqFile_ = 0;
    uint64_t seqOffset_ = 0;
    // The aspect code used when no sequence header sets one.
    int aspectCode_ = 2;
    bool inGop_ = false, firstPicture_ = false, firstField_ = false;
    int tref_ = -1;
    GopEntry cur_;
    int64_t frames_ = 0, progressiveFrames_ = 0;
    GopAnchor anchor_;
    std::vector<GopAnchor> anchors_;
};

// Clears the files, GOPs and video info but keeps the options: finish reads the fo option from
// them. The scanner writes into the same project.
Indexer::Indexer(Project &p) : p_(p)
{
    p.files.clear();
    p.gops.clear();
    p.video = VideoInfo{};
    scanner_ = std::make_unique<EsScanner>(p);
}

Indexer::~Indexer() = default;

// Must be called before the first packs, or earlier subpicture packets go unseen.
void Indexer::scanSubpictures()
{
    subpictures_ = std::make_unique<SubpictureScanner>();
}

void Indexer::packs(const uint8_t *data, size_t size, int file, uint64_t offset)
{
    EsScanner &scanner = *scanner_;
    // Steps through 2048-byte packs, the last possibly short. A tail shorter than four bytes is
    // skipped. Each packet is tagged with its pack's offset.
    for (size_t pos = 0; pos + 4 <= size; pos += kPackSize) {
        const uint8_t *pack = data + pos;
        const size_t len = std::min(kPackSize, size - pos);
        const uint64_t packOffset = offset + pos;
        forEachPesPacket(pack, len, [&](const PesPacket &pes) {
            // Only stream 0xE0 is indexed; private stream 1 (0xBD) goes to the subpicture scanner
            // with the index of the GOP being read.
            if (pes.streamId == 0xE0 && pes.payloadSize)
                scanner.payload(pes.payload, pes.payloadSize, file, packOffset, pes.hasPts, pes.pts);
            else if (pes.streamId == 0xBD && subpictures_)
                subpictures_->packet(pes, file, packOffset, scanner.gopNow());
        });
    }
}

bool Indexer::finish(std::string &error)
{
    scanner_->finish();
    int64_t fo = 0;
    const std::string v = p_.option("fo", "0");
    // fo must be one to three decimal digits, which keeps stoll from failing or overflowing.
    // Anything else, or no option at all, means 0 (Display).
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 3)
        fo = 0;
    else
        fo = std::stoll(v);
    // The serving is chosen before the no-video check, so the project's video info is set even
    // when finish fails.
    applyFieldOperation(p_, int(fo));
    if (!scanner_->sawVideo() || p_.gops.empty()) {
        error = "no MPEG video stream found in the VOB files";
        return false;
    }
    if (subpictures_)
        units_ = subpictures_->place(p_, scanner_->anchors());
    return true;
}

bool indexVobs(const std::vector<std::string> &files, Project &p, std::string &error,
               const std::function<void(double)> &progress, std::vector<SubtitleUnit> *units)
{
    // First pass: every file must exist and be a regular file before any is read, and the sizes
    // give the total for the progress fraction.
    uint64_t total = 0, done = 0;
    std::vector<std::string> real;
    for (const auto &f : files) {
        const fs::path r = resolveCaseBlind(f);
        std::error_code ec;
        const auto size = fs::file_size(r, ec);
        if (ec || !fs::is_regular_file(r, ec)) {
            error = "cannot read " + f;
            return false;
        }
        total += size;
        real.push_back(r.string());
    }

    // The Indexer clears p.files, so the resolved names are set after it is built.
    Indexer indexer(p);
    if (units)
        indexer.scanSubpictures();
    p.files = real;
    constexpr size_t kBlock = 2048 * kPackSize; // read 4 MiB at a time
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kBlock]);
    for (int fi = 0; fi < int(real.size()); ++fi) {
        const int fd = ::open(real[fi].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot open " + real[fi];
            return false;
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        uint64_t offset = 0;
        bool eof = false;
        while (!eof) {
            size_t got = 0;
            // Reads until the block is full or the file ends, so each block handed to packs starts
            // on a pack boundary; only a file's last block can be short.
            while (got < kBlock) { // fill the block: packs stay at multiples of 2048
                const ssize_t r = ::read(fd, buf.get() + got, kBlock - got);
                // A read interrupted by a signal is retried rather than taken as an error.
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0) {
                    ::close(fd);
                    error = "read error in " + real[fi] + ": " + std::strerror(errno);
                    return false;
                }
                if (r == 0) {
                    eof = true;
                    break;
                }
                got += size_t(r);
            }
            if (got == 0)
                break;
            // Offsets restart at 0 for each file, matching the per-file byte offsets of the GOP
            // lines.
            indexer.packs(buf.get(), got, fi, offset);
            offset += got;
            done += got;
            // The fraction is reported after each block; it reaches 1 only if the files keep the
            // sizes measured in the first pass.
            if (progress && total)
                progress(double(done) / double(total));
        }
        ::close(fd);
    }
    // On failure here, `p` keeps the files and whatever index was built.
    if (!indexer.finish(error))
        return false;
    if (units)
        *units = indexer.subpictureUnits();
    return true;
}

} // namespace tw::d2v
