// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch.h"

#include <cstdint>
#include <sstream>

namespace tmpgenc {

namespace {

// Folds only the ASCII letters A to Z; every other byte, including non-ASCII, is kept as it is, so
// keys and keywords compare case-blind only over ASCII.
std::string lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Strips spaces and tabs at both ends, nothing else (a carriage return is removed by splitLines
// instead); a line of blanks alone gives "". Example: "  ab \t" gives a = 2, b = 3, so "ab".
std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A cursor over the split lines, shared by the parser and readValue so that a {...} value read
// over several lines moves the same position.
struct Lines {
    std::vector<std::string> v;
    size_t i = 0;
    bool next(std::string &out, int &no)
    {
        if (i >= v.size())
            return false;
        out = v[i++];
        // The 1-based number of the line just returned: the first line gives 1, so messages name
        // real file lines.
        no = int(i);
        return true;
    }
};

// Splits "key = value" (the value may be empty). False when there is no " = ".
bool splitKeyValue(const std::string &line, std::string &key, std::string &value)
{
    // Splits at the first '=', so the value may hold more '=' signs. An empty key ("= 5") or one
    // holding a blank or a quote is refused, so "a b = 1" is not a key/value line.
    auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    if (key.empty() || key.find_first_of(" \t'") != std::string::npos)
        return false;
    return true;
}

// Reads one value; a {..} value may continue on the following lines.
bool readValue(Lines &in, int &no, std::string value, std::string &out, std::string &error)
{
    // Quoted text must close on the same line; a doubled quote stands for one quote. Example:
    // 'it''s' gives it's.
    if (!value.empty() && value[0] == '\'') {
        std::string text;
        size_t i = 1;
        for (;;) {
            if (i >= value.size()) {
                error = "line " + std::to_string(no) + ": a quoted text is not closed";
                return false;
            }
            if (value[i] == '\'') {
                if (i + 1 < value.size() && value[i + 1] == '\'') {
                    text += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += value[i++];
        }
        // Only blanks may follow the closing quote.
        if (!trim(value.substr(i)).empty()) {
            error = "line " + std::to_string(no) + ": text after a quoted value";
            return false;
        }
        out = text;
        return true;
    }
    // The following lines are trimmed and appended with no separator until some '}' appears; the
    // braces stay in `out`, which Reader::matrix counts on (130 characters: two braces and 128 hex
    // digits). `no` advances with each line read, so a failure names the last line.
    if (!value.empty() && value[0] == '{') {
        std::string all = value;
        while (all.find('}') == std::string::npos) {
            std::string more;
            if (!in.next(more, no)) {
                error = "line " + std::to_string(no) + ": a {...} value is not closed";
                return false;
            }
            all += trim(more);
        }
        // A '}' that is not the last character means text after the value, even when it came on a
        // continuation line.
        if (all.back() != '}') {
            error = "line " + std::to_string(no) + ": text after a {...} value";
            return false;
        }
        out = all;
        return true;
    }
    // Numbers, identifiers, True/False and "<>" are all kept as their trimmed text; their meaning
    // is judged by the Reader.
    out = value;
    return true;
}

// The lines of the text without their ends (LF or CR LF); a last line without an end counts.
Lines splitLines(const std::string &text)
{
    // Empty lines inside the text are kept so that line numbers match the file; a text ending in
    // LF adds no empty last line.
    Lines in;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            // Only a CR right before an LF is dropped, so CR LF and LF files give the same lines.
            if (!cur.empty() && cur.back() == '\r')
                cur.pop_back();
            in.v.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A last line without an end counts, but only when it is not empty.
    if (!cur.empty())
        in.v.push_back(cur);
    return in;
}

// Reads the object listing: the list's frame, its items (the jobs) and each job's source list.
// Blank lines are skipped; a failure names the line last read.
class BatchParser {
public:
    // `error_` refers to the caller's string, so the parser must not outlive it.
    BatchParser(const std::string &text, std::string &error) : in_(splitLines(text)), error_(error) {}

    // The keywords are compared case-blind, but their inner spacing must match exactly: "List=<"
    // is refused. ">" is compared as it is.
    bool parse(std::vector<RawJob> &jobs)
    {
        if (!nextLine() || lower(line_) != "object ttmpgencbatchencodelist")
            return fail("not a TMPGEnc batch list (expected \"object TTMPGEncBatchEncodeList\")");
        if (!nextLine() || lower(line_) != "list = <")
            return fail("expected \"List = <\"");
        for (;;) {
            if (!nextLine())
                return fail("the list is not closed (expected \">\")");
            if (line_ == ">")
                break;
            if (lower(line_) != "item")
                return fail("expected \"item\" or \">\", found \"" + line_ + "\"");
            RawJob job;
            // The line of the job's "item", used later in every message about this job.
            job.line = no_;
            if (!parseJob(job))
                return false;
            jobs.push_back(std::move(job));
        }
        if (!nextLine() || lower(line_) != "end")
            return fail("expected the closing \"End\"");
        // Blank lines may follow "End"; anything else is refused.
        if (nextLine())
            return fail("text after the closing \"End\"");
        return true;
    }

private:
    // The next line that is not blank, trimmed, into line_.
    bool nextLine()
    {
        std::string raw;
        // Blank lines are skipped, but `no_` still counts them, so messages give file line
        // numbers.
        while (in_.next(raw, no_)) {
            line_ = trim(raw);
            if (!line_.empty())
                return true;
        }
        return false;
    }

    bool fail(const std::string &what)
    {
        // Every parser message names `no_`, the line last read, not necessarily the one that
        // opened the faulty construct.
        error_ = "line " + std::to_string(no_) + ": " + what;
        return false;
    }

    // The key/value lines of one job, after its "item", to its "end".
    bool parseJob(RawJob &job)
    {
        // A repeated key overwrites the earlier value, because the last assignment wins.
        for (;;) {
            if (!nextLine())
                return fail("the job begun on line " + std::to_string(job.line) + " is not closed");
            if (lower(line_) == "end")
                return true;
            std::string key, value;
            if (!splitKeyValue(line_, key, value))
                return fail("expected \"key = value\", found \"" + line_ + "\"");
            // Keys are folded here so that the Reader's lookups, which fold too, find them
            // whatever their case in the file.
            key = lower(key);
            // Only the value "<" opens a source list; "<>" (the empty list) goes through readValue
            // and is stored as plain text, leaving `sources` empty, which interpretJob later
            // refuses.
            if (key == "job.sourcelist" && value == "<") {
                if (!parseSourceList(job))
                    return false;
                continue;
            }
            std::string val;
            if (!readValue(in_, no_, value, val, error_))
                return false;
            job.keys[key] = val;
        }
    }

    // The items of "Job.SourceList = <", to its ">" (or an item's "end>").
    bool parseSourceList(RawJob &job)
    {
        // Both closing forms are taken: an item's "end" followed by ">", or an item ending in
        // "end>".
        for (;;) {
            if (!nextLine())
                return fail("the source list is not closed");
            const std::string l = lower(line_);
            if (l == ">")
                return true;
            if (l != "item")
                return fail("expected \"item\" in the source list, found \"" + line_ + "\"");
            // Each source item gets its own map; within one item a repeated key overwrites the
            // earlier one.
            std::map<std::string, std::string> src;
            bool closesList = false;
            if (!parseSourceItem(src, closesList))
                return false;
            job.sources.push_back(std::move(src));
            if (closesList)
                return true;
        }
    }

    // The key/value lines of one source item, to its "end" or "end>" (which also closes the list).
    bool parseSourceItem(std::map<std::string, std::string> &src, bool &closesList)
    {
        for (;;) {
            if (!nextLine())
                return fail("the source item is not closed");
            const std::string l = lower(line_);
            if (l == "end")
                return true;
            if (l == "end>") {
                closesList = true;
                return true;
            }
            std::string k, v, val;
            if (!splitKeyValue(line_, k, v))
                return fail("expected \"key = value\", found \"" + line_ + "\"");
            if (!readValue(in_, no_, v, val, error_))
                return false;
            // In source items a "<" value has no special meaning; it is stored as the text "<".
            src[lower(k)] = val;
        }
    }

    // `in_` owns the lines; `line_` is the current trimmed non-blank line; `no_` is the number of
    // the line last read (0 before any).
    Lines in_;
    std::string &error_;
    std::string line_;
    int no_ = 0;
};

} // namespace

// `jobs` is cleared first. On failure it keeps the jobs read completely before the faulty one,
// since a job is appended only after its "end".
bool parseBatch(const std::string &text, std::vector<RawJob> &jobs, std::string &error)
{
    BatchParser parser(text, error);
    jobs.clear();
    return parser.parse(jobs);
}

// ---------------------------------------------------------------------------------------------

const char *speedName(Speed s)
{
    // These exact strings are what readCoding matches against, so they must stay as the batch
    // files write them; "" is returned only for a value outside the enum.
    switch (s) {
    case Speed::Fast:
        return "MPEGVideoEncoder_MotionSearchSpeed_Fast";
    case Speed::MotionEstimate:
        return "MPEGVideoEncoder_MotionSearchSpeed_MotionEstimate";
    case Speed::FastWide:
        return "MPEGVideoEncoder_MotionSearchSpeed_FastWide";
    case Speed::Normal:
        return "MPEGVideoEncoder_MotionSearchSpeed_Normal";
    case Speed::Slow:
        return "MPEGVideoEncoder_MotionSearchSpeed_Slow";
    case Speed::HighCQ:
        return "MPEGVideoEncoder_MotionSearchSpeed_HighCQ";
    }
    return "";
}

namespace {

// Holds references to one key map and to the caller's error string, so it must not outlive either;
// `where` prefixes every message. Every lookup folds the key, matching the parser's folding.
struct Reader {
    const std::map<std::string, std::string> &m;
    std::string where;
    std::string &error;

    bool has(const std::string &k) const { return m.count(lower(k)) != 0; }
    // Sets the error, "<where>: <what>", and gives false.
    bool fail(const std::string &what) const
    {
        error = where + ": " + what;
        return false;
    }
    // A key present with an empty value succeeds and yields ""; only a missing key fails.
    bool text(const std::string &k, std::string &out) const
    {
        auto it = m.find(lower(k));
        if (it == m.end()) {
            error = where + ": " + k + " is missing";
            return false;
        }
        out = it->second;
        return true;
    }
    // Accepts an optional leading '-' and decimal digits only; "+5", blanks, a decimal point, ""
    // and "-" alone fail. The length limit of 14 characters keeps `v` far from int64 overflow. The
    // range is inclusive: "-1" gives i = 1, v = 1, then -1, which passes when lo is -1.
    bool number(const std::string &k, int64_t &out, int64_t lo, int64_t hi) const
    {
        std::string s;
        if (!text(k, s))
            return false;
        size_t i = s.size() && s[0] == '-' ? 1 : 0;
        bool ok = i < s.size() && s.size() < 15;
        int64_t v = 0;
        for (; ok && i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9')
                ok = false;
            else
                v = v * 10 + (s[i] - '0');
        }
        // The sign is applied after all the digits are summed.
        if (s.size() && s[0] == '-')
            v = -v;
        if (!ok || v < lo || v > hi) {
            error = where + ": " + k + " = " + s + " is not a number from " + std::to_string(lo) + " to " +
                    std::to_string(hi);
            return false;
        }
        out = v;
        return true;
    }
    // Narrows to int; every caller passes bounds that fit in an int.
    bool integer(const std::string &k, int &out, int64_t lo, int64_t hi) const
    {
        int64_t v = 0;
        if (!number(k, v, lo, hi))
            return false;
        out = int(v);
        return true;
    }
    // True and False are accepted in any letter case.
    bool boolean(const std::string &k, bool &out) const
    {
        std::string s;
        if (!text(k, s))
            return false;
        if (lower(s) == "true")
            out = true;
        else if (lower(s) == "false")
            out = false;
        else {
            error = where + ": " + k + " = " + s + " is neither True nor False";
            return false;
        }
        return true;
    }
    // A missing key gives an empty vector (the encoder's default matrix); a key that is present
    // must be '{', 128 hex digits and '}'. Entry i reads characters 1+2i and 2+2i, so entry 63
    // reads 127 and 128. Entries come out from 1 to 255.
    bool matrix(const std::string &k, std::vector<uint16_t> &out) const
    {
        std::string s;
        if (!has(k)) {
            out.clear();
            return true;
        }
        // has() was checked just above, so this lookup cannot fail.
        text(k, s);
        if (s.size() != 130 || s.front() != '{' || s.back() != '}') {
            error = where + ": " + k + " must hold 64 two-digit hexadecimal entries in braces";
            return false;
        }
        out.assign(64, 0);
        for (int i = 0; i < 64; ++i) {
            unsigned v = 0;
            for (int j = 0; j < 2; ++j) {
                char c = s[1 + 2 * i + j];
                int d = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
                if (d < 0) {
                    error = where + ": " + k + " holds a character that is not hexadecimal";
                    return false;
                }
                v = v * 16 + unsigned(d);
            }
            // A zero entry is refused.
            if (v == 0) {
                error = where + ": " + k + " holds a zero entry";
                return false;
            }
            out[size_t(i)] = uint16_t(v);
        }
        return true;
    }
};

// The output stream type and the video stream type.
bool readStreamTypes(const Reader &r, Job &job)
{
    // The stream type identifiers are matched case-sensitively; the system stream type leaves
    // `videoOnly` false.
    std::string s;
    if (!r.text("JOB.MPEG.OutputStreamType", s))
        return false;
    if (s == "MPEG_OutputStreamType_Video")
        job.videoOnly = true;
    else if (s != "MPEG_OutputStreamType_System_VideoAudio")
        return r.fail("output stream type " + s +
                      " is not supported (MPEG_OutputStreamType_System_VideoAudio or MPEG_OutputStreamType_Video)");
    // `mpeg2` is set here; the later readers bound their sizes, aspect codes and system types by
    // it, so this reader must run first.
    if (!r.text("JOB.MPEG.Video.StreamType", s))
        return false;
    if (s == "MPEGVideoEncoder_StreamType_MPEG1")
        job.mpeg2 = false;
    else if (s == "MPEGVideoEncoder_StreamType_MPEG2")
        job.mpeg2 = true;
    else
        return r.fail("video stream type " + s + " is not supported");
    return true;
}

// The video encode modes; all but progressive coding are MPEG-2's alone. `flag`: the Job field
// the mode sets (none for progressive coding).
struct EncodeMode {
    // `name` is the exact identifier matched in the file.
    const char *name;
    // A pointer to the Job member the mode sets; null for progressive coding.
    bool Job::*flag;
};
const EncodeMode kEncodeModes[] = {
    {"MPEGVideoEncoder_VideoEncodeMode_Progressive", nullptr},
    {"MPEGVideoEncoder_VideoEncodeMode_Interlace", &Job::interlaced},
    {"MPEGVideoEncoder_VideoEncodeMode_Progressive_32Pulldown", &Job::pulldown},
    {"MPEGVideoEncoder_VideoEncodeMode_AsSource", &Job::asSource},
};

// Frame size, frame rate, encode mode and aspect ratio (the video stream type read).
bool readPictureFormat(const Reader &r, Job &job)
{
    // The limits follow the stream type: up to 720x576 for MPEG-2, 352x288 for MPEG-1. Example:
    // 352x288 passes; 360x240 fails because 360 % 16 = 8.
    if (!r.integer("JOB.MPEG.Video.Width", job.width, 16, job.mpeg2 ? 720 : 352) ||
        !r.integer("JOB.MPEG.Video.Height", job.height, 16, job.mpeg2 ? 576 : 288))
        return false;
    if (job.width % 16 || job.height % 16)
        return r.fail("the frame size " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                      " is not a multiple of 16");
    if (!r.integer("JOB.MPEG.Video.FrameRate", job.frameRateCode, 1, 8))
        return false;
    std::string s;
    if (!r.text("JOB.MPEG.Video.VideoEncodeMode", s))
        return false;
    const EncodeMode *mode = nullptr;
    // A mode with a flag is taken only for MPEG-2, so an MPEG-1 job asking for Interlace is
    // refused.
    for (const EncodeMode &m : kEncodeModes)
        if (s == m.name && (!m.flag || job.mpeg2))
            mode = &m;
    if (!mode)
        return r.fail("video encode mode " + s + " is not supported for this stream type");
    // Flags are only ever set true; interpretJob resets the Job first, so none carries over from
    // an earlier job.
    if (mode->flag)
        job.*mode->flag = true;
    // The aspect code range depends on the stream type: 1 to 4 for MPEG-2, 1 to 14 for MPEG-1.
    return r.integer("JOB.MPEG.Video.AspectRatio", job.aspectCode, 1, job.mpeg2 ? 4 : 14);
}

// The rate control: a constant rate, or an average between a minimum and a maximum with the
// number of passes; and the video buffer's size.
bool readRateControl(const Reader &r, Job &job)
{
    std::string s;
    if (!r.text("JOB.MPEG.Video.RateControlMode", s))
        return false;
    // At a constant rate the minimum and maximum equal the rate.
    if (s == "MPEGVideoEncoder_RateControlMode_CBR") {
        job.rate = RateControl::CBR;
        if (!r.number("JOB.MPEG.Video.CBR_BitRate", job.bitRate, 64000, 15000000))
            return false;
        job.maxBitRate = job.minBitRate = job.bitRate;
    } else if (s == "MPEGVideoEncoder_RateControlMode_VBR") {
        job.rate = RateControl::VBR;
        // The average is read first because it bounds the other two. Example: with an average of
        // 2000000, the maximum must lie from 2000000 to 15000000 and the minimum from 0 to
        // 2000000.
        if (!r.number("JOB.MPEG.Video.VBR_AvgBitRate", job.bitRate, 64000, 15000000) ||
            !r.number("JOB.MPEG.Video.VBR_MaxBitRate", job.maxBitRate, job.bitRate, 15000000) ||
            !r.number("JOB.MPEG.Video.VBR_MinBitRate", job.minBitRate, 0, job.bitRate))
            return false;
        int passes = 1;
        // A missing pass count means one pass; any count from 2 to 9 becomes 2.
        if (r.has("JOB.MPEG.Video.VBR_MaxPassCount") && !r.integer("JOB.MPEG.Video.VBR_MaxPassCount", passes, 1, 9))
            return false;
        job.passes = passes >= 2 ? 2 : 1;
    } else {
        return r.fail("rate control mode " + s + " is not supported (CBR or VBR)");
    }
    // The buffer: bytes for MPEG-1 (40960 = the VCD's 327680 bits), 16-bit words for MPEG-2
    // (114688 = the SVCD's 1835008 bits).
    int64_t n = 0;
    // The size is given in bytes for MPEG-1 and in 16-bit words for MPEG-2, from 1024 to 1000000
    // units, and is stored in bits.
    if (!r.number("JOB.MPEG.Video.VBVBufferSize", n, 1024, 1000000))
        return false;
    job.vbvBits = n * (job.mpeg2 ? 16 : 8);
    return true;
}

// The GOP's shape, the motion search and the quantiser matrices.
bool readCoding(const Reader &r, Job &job)
{
    if (!r.integer("JOB.MPEG.Video.GOP_I_FrameCount", job.gopI, 1, 1) ||
        !r.integer("JOB.MPEG.Video.GOP_P_FrameCount", job.gopP, 0, 30) ||
        !r.integer("JOB.MPEG.Video.GOP_B_FrameCount", job.gopB, 0, 4))
        return false;
    if (r.has("JOB.MPEG.Video.GOP_MaxFrameCount") && !r.integer("JOB.MPEG.Video.GOP_MaxFrameCount", job.gopMax, 0, 300))
        return false;
    std::string s;
    if (!r.text("JOB.MPEG.Video.MotionSearchSpeed", s))
        return false;
    bool found = s.empty(); // an empty value: the program found no choice; Normal
    // A name that matches sets the speed; an empty value keeps the default, Normal.
    for (Speed sp : {Speed::Fast, Speed::MotionEstimate, Speed::FastWide, Speed::Normal, Speed::Slow, Speed::HighCQ})
        if (s == speedName(sp)) {
            job.speed = sp;
            found = true;
        }
    if (!found)
        return r.fail("motion search speed " + s + " is not known");
    // Both matrices are optional; the inter matrix is not read when the intra matrix fails.
    return r.matrix("JOB.MPEG.Video.QuantizeMatrix_Intra", job.intraMatrix) &&
           r.matrix("JOB.MPEG.Video.QuantizeMatrix_NonIntra", job.interMatrix);
}

bool readAudio(const Reader &r, Job &job)
{
    std::string s;
    if (!r.text("JOB.MPEG.Audio.StreamType", s))
        return false;
    if (s != "MPEGAudioEncoder_StreamType_MPEG1_Layer2")
        return r.fail("audio stream type " + s + " is not supported (MPEG-1 Layer II only)");
    // The range check comes first: 96000 gets the range message, while 22050 passes it and gets
    // the message about the set of allowed rates.
    if (!r.integer("JOB.MPEG.Audio.SamplingFrequency", job.audioRate, 8000, 48000))
        return false;
    if (job.audioRate != 44100 && job.audioRate != 48000 && job.audioRate != 32000)
        return r.fail("audio sampling frequency " + std::to_string(job.audioRate) +
                      " is not one of 32000, 44100, 48000");
    // Channel mode 0 to 3 and bit rate 32000 to 384000; the channel mode is read first.
    return r.integer("JOB.MPEG.Audio.ChannelMode", job.channelMode, 0, 3) &&
           r.integer("JOB.MPEG.Audio.BitRate", job.audioBitRate, 32000, 384000);
}

// The system stream types, each for MPEG-1 or for MPEG-2 video.
struct SystemType {
    // Two file identifiers map to SuperVideoCD; `mpeg2` ties each identifier to a video stream
    // type.
    const char *name;
    bool mpeg2;
    System system;
};
const SystemType kSystemTypes[] = {
    {"MPEGSystemEncoder_StreamType_MPEG1_VideoCD", false, System::VideoCD},
    {"MPEGSystemEncoder_StreamType_MPEG1_VideoCD_Illegal", false, System::VideoCDIllegal},
    {"MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD_VBR", true, System::SuperVideoCD},
    {"MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD", true, System::SuperVideoCD},
    {"MPEGSystemEncoder_StreamType_MPEG2_DVD", true, System::Dvd},
};

bool readSystem(const Reader &r, Job &job)
{
    std::string s;
    if (!r.text("JOB.MPEG.System.StreamType", s))
        return false;
    const SystemType *type = nullptr;
    // Both the name and the video stream type must agree, so a Video CD system type with MPEG-2
    // video is refused.
    for (const SystemType &t : kSystemTypes)
        if (s == t.name && t.mpeg2 == job.mpeg2)
            type = &t;
    if (!type)
        return r.fail("system stream type " + s + " is not supported for this video stream type");
    job.system = type->system;
    // Relies on `videoOnly` from readStreamTypes.
    if (job.system == System::Dvd && !job.videoOnly)
        return r.fail("the DVD system stream is made when the DVD-Video folder is authored; a DVD job asks for "
                      "the video stream alone (MPEG_OutputStreamType_Video)");
    return true;
}

// The source item's time range (whole seconds; the audio's, when given, must be the video's).
// `r` names the job in messages of its own.
bool readSourceRange(const Reader &src, const Reader &r, Job &job)
{
    // A missing Enabled key keeps the default of true, so the start and end keys are then
    // required; a disabled range leaves 0 and -1, which means the whole source.
    if (src.has("Video.SourceRange.Enabled") && !src.boolean("Video.SourceRange.Enabled", job.rangeEnabled))
        return false;
    if (!job.rangeEnabled)
        return true;
    int64_t a, b, a2, b2;
    // An end of -1 means to the end of the source.
    if (!src.number("Video.SourceRange.StartTime", a, 0, 1000000) ||
        !src.number("Video.SourceRange.EndTime", b, -1, 1000000))
        return false;
    // The audio range is optional, but once its start is given its end is required, and both must
    // equal the video's.
    if (src.has("Audio.SourceRange.StartTime")) {
        if (!src.number("Audio.SourceRange.StartTime", a2, 0, 1000000) ||
            !src.number("Audio.SourceRange.EndTime", b2, -1, 1000000))
            return false;
        if (a2 != a || b2 != b)
            return r.fail("the audio time range differs from the video time range");
    }
    // An end of -1 always passes; start 10 with end 10 is refused as empty.
    if (b != -1 && b <= a)
        return r.fail("the time range " + std::to_string(a) + " to " + std::to_string(b) + " is empty");
    job.startTime = a;
    job.endTime = b;
    return true;
}

// The source list: its first item holds the video and the audio source, the range, the source's
// aspect ratio and how the picture is arranged.
bool readSources(const RawJob &raw, const Reader &r, Job &job)
{
    // Only the first source item is read; any further items are ignored.
    if (raw.sources.empty())
        return r.fail("Job.SourceList has no item");
    // Messages from this reader name the job and its source list; it writes into the same error
    // string.
    const Reader src{raw.sources[0], r.where + ", source list", r.error};
    if (!src.text("Video.SourceFileName", job.videoSource) || !src.text("Audio.SourceFileName", job.audioSource))
        return false;
    if (job.videoSource.empty())
        return r.fail("Video.SourceFileName is empty");
    if (job.audioSource.empty())
        return r.fail("Audio.SourceFileName is empty");
    if (!readSourceRange(src, r, job))
        return false;
    std::string s;
    if (!src.text("Video.AspectRatio", s))
        return false;
    // An empty aspect value gives -1 (the aspect is taken from the stream); otherwise a number
    // from 0 to 15 is required.
    if (s.empty())
        job.sourceAspect = -1;
    else if (!src.integer("Video.AspectRatio", job.sourceAspect, 0, 15))
        return false;
    // A missing arrangement keeps the default, KeepAspect.
    if (src.has("Video.ImageArrange.ArrangeType")) {
        src.text("Video.ImageArrange.ArrangeType", s);
        if (s == "MPEGVideoConfig_ImageArrangeType_FullScreen_KeepAspectRatio")
            job.arrange = Arrange::KeepAspect;
        else if (s == "MPEGVideoConfig_ImageArrangeType_FullScreen")
            job.arrange = Arrange::Stretch;
        else
            return r.fail("image arrangement " + s + " is not supported");
    }
    return true;
}

// The output file and whether the job is done already.
bool readOutput(const Reader &r, Job &job)
{
    if (!r.text("Job.OutputFileName", job.output))
        return false;
    if (job.output.empty())
        return r.fail("Job.OutputFileName is empty");
    if (r.has("Job.OutputFileType")) {
        std::string s;
        // has() was checked just above, so this lookup cannot fail.
        r.text("Job.OutputFileType", s);
        if (s != "MPEGEncodeJob_OutputFileType_MPEG")
            return r.fail("output file type " + s + " is not supported (MPEG only)");
    }
    // A missing Encoded key leaves the job not yet encoded; a present one must be True or False.
    return !r.has("Encoded") || r.boolean("Encoded", job.encoded);
}

} // namespace

bool interpretJob(const RawJob &raw, Job &job, std::string &error)
{
    // The reset keeps fields from a previous call out of this job.
    job = Job{};
    job.line = raw.line;
    const Reader r{raw.keys, "job on line " + std::to_string(raw.line), error};
    // The readers run in this order and stop at the first failure, whose message alone is kept;
    // the order matters because later readers depend on `mpeg2` and `videoOnly`. Fields after the
    // failure keep their defaults.
    return readStreamTypes(r, job) && readPictureFormat(r, job) && readRateControl(r, job) && readCoding(r, job) &&
           readAudio(r, job) && readSystem(r, job) && readSources(raw, r, job) && readOutput(r, job);
}

} // namespace tmpgenc
