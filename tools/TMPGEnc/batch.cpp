#include "batch.h"

#include <cstdint>
#include <sstream>

namespace tmpgenc {

namespace {

std::string lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

struct Lines {
    std::vector<std::string> v;
    size_t i = 0;
    bool next(std::string &out, int &no)
    {
        if (i >= v.size())
            return false;
        out = v[i++];
        no = int(i);
        return true;
    }
};

// Splits "key = value" (the value may be empty). False when there is no " = ".
bool splitKeyValue(const std::string &line, std::string &key, std::string &value)
{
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
        if (!trim(value.substr(i)).empty()) {
            error = "line " + std::to_string(no) + ": text after a quoted value";
            return false;
        }
        out = text;
        return true;
    }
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
        if (all.back() != '}') {
            error = "line " + std::to_string(no) + ": text after a {...} value";
            return false;
        }
        out = all;
        return true;
    }
    out = value;
    return true;
}

} // namespace

bool parseBatch(const std::string &text, std::vector<RawJob> &jobs, std::string &error)
{
    Lines in;
    {
        std::string cur;
        for (char c : text) {
            if (c == '\n') {
                if (!cur.empty() && cur.back() == '\r')
                    cur.pop_back();
                in.v.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty())
            in.v.push_back(cur);
    }
    jobs.clear();
    std::string raw, line;
    int no = 0;
    auto nextLine = [&]() -> bool {
        while (in.next(raw, no)) {
            line = trim(raw);
            if (!line.empty())
                return true;
        }
        return false;
    };
    auto fail = [&](const std::string &what) {
        error = "line " + std::to_string(no) + ": " + what;
        return false;
    };

    if (!nextLine() || lower(line) != "object ttmpgencbatchencodelist")
        return fail("not a TMPGEnc batch list (expected \"object TTMPGEncBatchEncodeList\")");
    if (!nextLine() || lower(line) != "list = <")
        return fail("expected \"List = <\"");
    for (;;) {
        if (!nextLine())
            return fail("the list is not closed (expected \">\")");
        if (line == ">")
            break;
        if (lower(line) != "item")
            return fail("expected \"item\" or \">\", found \"" + line + "\"");
        RawJob job;
        job.line = no;
        for (;;) {
            if (!nextLine())
                return fail("the job begun on line " + std::to_string(job.line) + " is not closed");
            if (lower(line) == "end")
                break;
            std::string key, value;
            if (!splitKeyValue(line, key, value))
                return fail("expected \"key = value\", found \"" + line + "\"");
            key = lower(key);
            if (key == "job.sourcelist" && value == "<") {
                for (;;) {
                    if (!nextLine())
                        return fail("the source list is not closed");
                    std::string l = lower(line);
                    if (l == ">")
                        break;
                    if (l != "item")
                        return fail("expected \"item\" in the source list, found \"" + line + "\"");
                    std::map<std::string, std::string> src;
                    bool closesList = false;
                    for (;;) {
                        if (!nextLine())
                            return fail("the source item is not closed");
                        l = lower(line);
                        if (l == "end")
                            break;
                        if (l == "end>") {
                            closesList = true;
                            break;
                        }
                        std::string k, v, val;
                        if (!splitKeyValue(line, k, v))
                            return fail("expected \"key = value\", found \"" + line + "\"");
                        if (!readValue(in, no, v, val, error))
                            return false;
                        src[lower(k)] = val;
                    }
                    job.sources.push_back(std::move(src));
                    if (closesList)
                        break;
                }
                continue;
            }
            std::string val;
            if (!readValue(in, no, value, val, error))
                return false;
            job.keys[key] = val;
        }
        jobs.push_back(std::move(job));
    }
    if (!nextLine() || lower(line) != "end")
        return fail("expected the closing \"End\"");
    if (nextLine())
        return fail("text after the closing \"End\"");
    return true;
}

// ---------------------------------------------------------------------------------------------

const char *speedName(Speed s)
{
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

struct Reader {
    const std::map<std::string, std::string> &m;
    std::string where;
    std::string &error;

    bool has(const std::string &k) const { return m.count(lower(k)) != 0; }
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
    bool matrix(const std::string &k, std::vector<uint16_t> &out) const
    {
        std::string s;
        if (!has(k)) {
            out.clear();
            return true;
        }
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
            if (v == 0) {
                error = where + ": " + k + " holds a zero entry";
                return false;
            }
            out[size_t(i)] = uint16_t(v);
        }
        return true;
    }
};

} // namespace

bool interpretJob(const RawJob &raw, Job &job, std::string &error)
{
    job = Job{};
    job.line = raw.line;
    const std::string where = "job on line " + std::to_string(raw.line);
    Reader r{raw.keys, where, error};
    std::string s;
    int64_t n;

    if (!r.text("JOB.MPEG.OutputStreamType", s))
        return false;
    if (s == "MPEG_OutputStreamType_Video")
        job.videoOnly = true;
    else if (s != "MPEG_OutputStreamType_System_VideoAudio") {
        error = where + ": output stream type " + s +
                " is not supported (MPEG_OutputStreamType_System_VideoAudio or MPEG_OutputStreamType_Video)";
        return false;
    }
    if (!r.text("JOB.MPEG.Video.StreamType", s))
        return false;
    if (s == "MPEGVideoEncoder_StreamType_MPEG1")
        job.mpeg2 = false;
    else if (s == "MPEGVideoEncoder_StreamType_MPEG2")
        job.mpeg2 = true;
    else {
        error = where + ": video stream type " + s + " is not supported";
        return false;
    }
    if (!r.number("JOB.MPEG.Video.Width", n, 16, job.mpeg2 ? 720 : 352))
        return false;
    job.width = int(n);
    if (!r.number("JOB.MPEG.Video.Height", n, 16, job.mpeg2 ? 576 : 288))
        return false;
    job.height = int(n);
    if (job.width % 16 || job.height % 16) {
        error = where + ": the frame size " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                " is not a multiple of 16";
        return false;
    }
    if (!r.number("JOB.MPEG.Video.FrameRate", n, 1, 8))
        return false;
    job.frameRateCode = int(n);
    if (!r.text("JOB.MPEG.Video.VideoEncodeMode", s))
        return false;
    if (s == "MPEGVideoEncoder_VideoEncodeMode_Progressive") {
    } else if (s == "MPEGVideoEncoder_VideoEncodeMode_Interlace" && job.mpeg2)
        job.interlaced = true;
    else if (s == "MPEGVideoEncoder_VideoEncodeMode_Progressive_32Pulldown" && job.mpeg2)
        job.pulldown = true;
    else if (s == "MPEGVideoEncoder_VideoEncodeMode_AsSource" && job.mpeg2)
        job.asSource = true;
    else {
        error = where + ": video encode mode " + s + " is not supported for this stream type";
        return false;
    }
    if (!r.number("JOB.MPEG.Video.AspectRatio", n, job.mpeg2 ? 1 : 1, job.mpeg2 ? 4 : 14))
        return false;
    job.aspectCode = int(n);

    if (!r.text("JOB.MPEG.Video.RateControlMode", s))
        return false;
    if (s == "MPEGVideoEncoder_RateControlMode_CBR") {
        job.rate = RateControl::CBR;
        if (!r.number("JOB.MPEG.Video.CBR_BitRate", n, 64000, 15000000))
            return false;
        job.bitRate = job.maxBitRate = job.minBitRate = n;
    } else if (s == "MPEGVideoEncoder_RateControlMode_VBR") {
        job.rate = RateControl::VBR;
        if (!r.number("JOB.MPEG.Video.VBR_AvgBitRate", n, 64000, 15000000))
            return false;
        job.bitRate = n;
        if (!r.number("JOB.MPEG.Video.VBR_MaxBitRate", n, job.bitRate, 15000000))
            return false;
        job.maxBitRate = n;
        if (!r.number("JOB.MPEG.Video.VBR_MinBitRate", n, 0, job.bitRate))
            return false;
        job.minBitRate = n;
        if (r.has("JOB.MPEG.Video.VBR_MaxPassCount")) {
            if (!r.number("JOB.MPEG.Video.VBR_MaxPassCount", n, 1, 9))
                return false;
            job.passes = n >= 2 ? 2 : 1;
        }
    } else {
        error = where + ": rate control mode " + s + " is not supported (CBR or VBR)";
        return false;
    }
    // The buffer: bytes for MPEG-1 (40960 = the VCD's 327680 bits), 16-bit words for MPEG-2
    // (114688 = the SVCD's 1835008 bits).
    if (!r.number("JOB.MPEG.Video.VBVBufferSize", n, 1024, 1000000))
        return false;
    job.vbvBits = n * (job.mpeg2 ? 16 : 8);
    if (!r.number("JOB.MPEG.Video.GOP_I_FrameCount", n, 1, 1))
        return false;
    job.gopI = int(n);
    if (!r.number("JOB.MPEG.Video.GOP_P_FrameCount", n, 0, 30))
        return false;
    job.gopP = int(n);
    if (!r.number("JOB.MPEG.Video.GOP_B_FrameCount", n, 0, 4))
        return false;
    job.gopB = int(n);
    if (r.has("JOB.MPEG.Video.GOP_MaxFrameCount")) {
        if (!r.number("JOB.MPEG.Video.GOP_MaxFrameCount", n, 0, 300))
            return false;
        job.gopMax = int(n);
    }
    if (!r.text("JOB.MPEG.Video.MotionSearchSpeed", s))
        return false;
    bool found = s.empty(); // an empty value: the program found no choice; Normal
    for (Speed sp : {Speed::Fast, Speed::MotionEstimate, Speed::FastWide, Speed::Normal, Speed::Slow, Speed::HighCQ})
        if (s == speedName(sp)) {
            job.speed = sp;
            found = true;
        }
    if (!found) {
        error = where + ": motion search speed " + s + " is not known";
        return false;
    }
    if (!r.matrix("JOB.MPEG.Video.QuantizeMatrix_Intra", job.intraMatrix))
        return false;
    if (!r.matrix("JOB.MPEG.Video.QuantizeMatrix_NonIntra", job.interMatrix))
        return false;

    if (!r.text("JOB.MPEG.Audio.StreamType", s))
        return false;
    if (s != "MPEGAudioEncoder_StreamType_MPEG1_Layer2") {
        error = where + ": audio stream type " + s + " is not supported (MPEG-1 Layer II only)";
        return false;
    }
    if (!r.number("JOB.MPEG.Audio.SamplingFrequency", n, 8000, 48000))
        return false;
    if (n != 44100 && n != 48000 && n != 32000) {
        error = where + ": audio sampling frequency " + std::to_string(n) + " is not one of 32000, 44100, 48000";
        return false;
    }
    job.audioRate = int(n);
    if (!r.number("JOB.MPEG.Audio.ChannelMode", n, 0, 3))
        return false;
    job.channelMode = int(n);
    if (!r.number("JOB.MPEG.Audio.BitRate", n, 32000, 384000))
        return false;
    job.audioBitRate = int(n);

    if (!r.text("JOB.MPEG.System.StreamType", s))
        return false;
    if (s == "MPEGSystemEncoder_StreamType_MPEG1_VideoCD" && !job.mpeg2)
        job.system = System::VideoCD;
    else if (s == "MPEGSystemEncoder_StreamType_MPEG1_VideoCD_Illegal" && !job.mpeg2)
        job.system = System::VideoCDIllegal;
    else if ((s == "MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD_VBR" ||
              s == "MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD") &&
             job.mpeg2)
        job.system = System::SuperVideoCD;
    else if (s == "MPEGSystemEncoder_StreamType_MPEG2_DVD" && job.mpeg2)
        job.system = System::Dvd;
    else {
        error = where + ": system stream type " + s + " is not supported for this video stream type";
        return false;
    }

    if (job.system == System::Dvd && !job.videoOnly) {
        error = where + ": the DVD system stream is made when the DVD-Video folder is authored; a DVD job asks for "
                        "the video stream alone (MPEG_OutputStreamType_Video)";
        return false;
    }

    // Source list: the first item holds the video and the audio source.
    if (raw.sources.empty()) {
        error = where + ": Job.SourceList has no item";
        return false;
    }
    Reader src{raw.sources[0], where + ", source list", error};
    if (!src.text("Video.SourceFileName", job.videoSource) || !src.text("Audio.SourceFileName", job.audioSource))
        return false;
    if (job.videoSource.empty()) {
        error = where + ": Video.SourceFileName is empty";
        return false;
    }
    if (job.audioSource.empty()) {
        error = where + ": Audio.SourceFileName is empty";
        return false;
    }
    if (src.has("Video.SourceRange.Enabled") && !src.boolean("Video.SourceRange.Enabled", job.rangeEnabled))
        return false;
    if (job.rangeEnabled) {
        int64_t a, b, a2, b2;
        if (!src.number("Video.SourceRange.StartTime", a, 0, 1000000) ||
            !src.number("Video.SourceRange.EndTime", b, -1, 1000000))
            return false;
        if (src.has("Audio.SourceRange.StartTime")) {
            if (!src.number("Audio.SourceRange.StartTime", a2, 0, 1000000) ||
                !src.number("Audio.SourceRange.EndTime", b2, -1, 1000000))
                return false;
            if (a2 != a || b2 != b) {
                error = where + ": the audio time range differs from the video time range";
                return false;
            }
        }
        if (b != -1 && b <= a) {
            error = where + ": the time range " + std::to_string(a) + " to " + std::to_string(b) + " is empty";
            return false;
        }
        job.startTime = a;
        job.endTime = b;
    }
    if (!src.text("Video.AspectRatio", s))
        return false;
    if (s.empty())
        job.sourceAspect = -1;
    else {
        if (!src.number("Video.AspectRatio", n, 0, 15))
            return false;
        job.sourceAspect = int(n);
    }
    if (src.has("Video.ImageArrange.ArrangeType")) {
        src.text("Video.ImageArrange.ArrangeType", s);
        if (s == "MPEGVideoConfig_ImageArrangeType_FullScreen_KeepAspectRatio")
            job.arrange = Arrange::KeepAspect;
        else if (s == "MPEGVideoConfig_ImageArrangeType_FullScreen")
            job.arrange = Arrange::Stretch;
        else {
            error = where + ": image arrangement " + s + " is not supported";
            return false;
        }
    }

    if (!r.text("Job.OutputFileName", job.output))
        return false;
    if (job.output.empty()) {
        error = where + ": Job.OutputFileName is empty";
        return false;
    }
    if (r.has("Job.OutputFileType")) {
        r.text("Job.OutputFileType", s);
        if (s != "MPEGEncodeJob_OutputFileType_MPEG") {
            error = where + ": output file type " + s + " is not supported (MPEG only)";
            return false;
        }
    }
    if (r.has("Encoded") && !r.boolean("Encoded", job.encoded))
        return false;
    return true;
}

} // namespace tmpgenc
