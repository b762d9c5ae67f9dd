// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/encoder_dvd_job.h"

#include <algorithm>
#include <map>

#include "base/text.h"
#include "base/whole_file.h"

namespace tw {

// Only these three exact texts count, after trimBlanks removes spaces around them: " 14 " is wide,
// but "03" or "3.0" is not.
bool IsWideAspectNumber(const std::string &aspectRatio)
{
    const std::string a = trimBlanks(aspectRatio);
    return a == "3" || a == "6" || a == "14";
}

// The SVCD type yields the MPEG-2 profile layout, and the loop below only overwrites lines in
// place. A key in the map that the SVCD block lacks is never added, so the DVD block keeps the
// SVCD block's line count and order.
std::vector<std::string> dvdProfileBlock(const DvdJobValues &v)
{
    ProfileValues base;
    base.type = EncoderType::SVCD;
    base.ntsc = v.ntsc;
    base.motionSearchSpeed = v.motionSearchSpeed;
    const std::string rate = std::to_string(v.videoBitrate);
    // The peak is never below kDvdMaxVideoBitrate. An average of 5000000 gives a peak of 9000000,
    // while an average of 9500000 gives 9500000, so the peak is never under the average.
    const std::string peak = std::to_string(std::max(kDvdMaxVideoBitrate, v.videoBitrate));
    const std::map<std::string, std::string> dvd = {
        {"JOB.MPEG.Text", v.ntsc ? "'$$DVD_NTSC'" : "'$$DVD_PAL'"},
        {"JOB.MPEG.WizardTargetMedia", "MPEGConfig_TargetMediaType_DVD"},
        // The picture alone: the AC3 sound is joined to it when the DVD-Video folder is authored.
        {"JOB.MPEG.OutputStreamType", "MPEG_OutputStreamType_Video"},
        {"JOB.MPEG.Video.Width", "720"},
        {"JOB.MPEG.Video.Height", v.ntsc ? "480" : "576"},
        // Interlaced pictures stay interlaced, progressive ones progressive, with the source's field order.
        {"JOB.MPEG.Video.VideoEncodeMode", "MPEGVideoEncoder_VideoEncodeMode_AsSource"},
        {"JOB.MPEG.Video.VideoEncodeMode_ReadOnly", "True"},
        {"JOB.MPEG.Video.FrameRate", v.ntsc ? "4" : "3"},
        {"JOB.MPEG.Video.AspectRatio", v.wide ? "3" : "2"},
        {"JOB.MPEG.Video.RateControlMode", "MPEGVideoEncoder_RateControlMode_VBR"},
        {"JOB.MPEG.Video.RateControlMode_ReadOnly", "True"},
        {"JOB.MPEG.Video.MaxBitRate", peak},
        {"JOB.MPEG.Video.CBR_BitRate", rate},
        {"JOB.MPEG.Video.VBR_AvgBitRate", rate},
        {"JOB.MPEG.Video.VBR_MaxBitRate", peak},
        {"JOB.MPEG.Video.MVBR_MaxBitRate", peak},
        {"JOB.MPEG.Video.AVBR_MaxBitRate", peak},
        {"JOB.MPEG.Video.CQ_MaxBitRate", peak},
        {"JOB.MPEG.Video.VideoFormat", v.ntsc ? "2" : "1"},
        {"JOB.MPEG.System.StreamType", "MPEGSystemEncoder_StreamType_MPEG2_DVD"},
    };
    std::vector<std::string> lines = profileBlock(base);
    for (std::string &line : lines) {
        // The key is the text before the first " = ", leading blanks included, so a line matches
        // only when that text equals a map key exactly.
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        // A matched line is rebuilt as key, " = " and the DVD value, which drops anything that
        // followed the old value. Unmatched lines keep SVCD's values.
        const auto it = dvd.find(line.substr(0, eq));
        if (it != dvd.end())
            line = it->first + " = " + it->second;
    }
    return lines;
}

std::string dvdBatchText(const DvdJobValues &v)
{
    // SVCD again selects the MPEG-2 source and job layout, and start 0 with end -1 encodes the
    // whole source.
    SourceJobValues s;
    s.type = EncoderType::SVCD;
    s.ntsc = v.ntsc;
    s.videoSource = v.videoSource;
    s.audioSource = v.audioSource;
    s.aspectRatio = v.aspectRatio;
    s.startTime = 0;
    s.endTime = -1;
    s.outputFile = v.outputFile;
    // The blanks inside the opening and closing lines are kept exactly as written, and each block
    // line gets CR LF added.
    std::string out = "   object TTMPGEncBatchEncodeList  \r\n     List = <  \r\n       item    \r\n";
    for (const auto &lines : {dvdProfileBlock(v), sourceAndJobBlocks(s)})
        for (const auto &l : lines)
            out += l + "\r\n";
    out += "       >    \r\n    End \r\n";
    return out;
}

EncoderBatchResult writeDvdEncoderBatchFile(const DvdJobValues &v, const std::string &path)
{
    EncoderBatchResult result;
    result.path = path;
    // The rate is checked before anything touches the disc. `parts` is set only once the check
    // passes, so a write failure returns parts 1 with written still false.
    if (v.videoBitrate <= 0) {
        result.error = "The video bitrate is not a whole number above 0; no batch list was written.";
        return result;
    }
    result.parts = 1;
    std::string error;
    if (!writeWholeFile(path, dvdBatchText(v), error)) {
        result.error = error;
        return result;
    }
    result.written = true;
    return result;
}

} // namespace tw
