// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/encoder_batch.h"

#include <algorithm>
#include <cmath>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "scan/entries.h"

namespace tw {

namespace {

// Seconds of film one disc holds, and the most parts, by file split; none for no split.
struct SplitRule {
    long long discSeconds;
    int maxParts;
};

// Only VCD has its own figures. Every other type passed in takes the second rule of each pair, and
// FileSplit::None gives no rule.
std::optional<SplitRule> splitRule(EncoderType type, FileSplit split)
{
    const bool vcd = type == EncoderType::VCD;
    switch (split) {
    case FileSplit::Min74:
        return vcd ? SplitRule{4320, 4} : SplitRule{2160, 6};
    case FileSplit::Min80:
        return vcd ? SplitRule{4680, 4} : SplitRule{2340, 6};
    case FileSplit::Min99:
        return vcd ? SplitRule{5820, 4} : SplitRule{2880, 5};
    case FileSplit::None:
        break;
    }
    return std::nullopt;
}

// Each line ends with CR LF, the line end the batch list uses throughout.
void addLines(std::string &out, const std::vector<std::string> &lines)
{
    for (const auto &l : lines) {
        out += l;
        out += "\r\n";
    }
}

} // namespace

namespace {

// The part count N and part length D of the VCD and SVCD split (one part without a split).
void splitParts(const EncoderBatchInput &in, long long lengthCs, int &n, long long &d)
{
    // Without a rule, n and d keep the caller's 1 and 0. Example: VCD, Min74, 5000 s gives
    // lengthCs 500000 and perDisc 432000. need = 2, so n = 2 and d = divRoundHalfEven(500000, 200)
    // = 2500 s.
    if (auto rule = splitRule(in.type, in.split)) {
        const long long perDisc = rule->discSeconds * 100;
        const long long need = (lengthCs + perDisc - 1) / perDisc; // L <= k * disc time
        // A chain of length 0 gives need = 0, which is raised to one part. A long chain is held to
        // maxParts, so a part may then exceed one disc.
        n = int(std::max(1LL, std::min<long long>(need, rule->maxParts)));
        d = divRoundHalfEven(lengthCs, 100LL * n);
    }
}

// One part per CD for XVCD and XSVCD, with their bitrates; false with the plan's error.
bool extendedParts(const EncoderBatchInput &in, long long lengthCs, EncoderBatchPlan &plan, int &n, long long &d)
{
    // The CD count is checked before it is used as the divisor for d.
    if (in.cdCount < 1 || in.cdCount > 5) {
        plan.error = "The number of CDs " + std::to_string(in.cdCount) +
                     " is not a whole number from 1 to 5; no batch list was written.";
        return false;
    }
    n = in.cdCount;
    d = divRoundHalfEven(lengthCs, 100LL * n);
    if (in.videoKbits <= 0 || in.audioKbits <= 0) {
        plan.error = "The video bitrate " + std::to_string(in.videoKbits) + " or the audio bitrate " +
                     std::to_string(in.audioKbits) + " is not above 0; no batch list was written.";
        return false;
    }
    // The kbit/s inputs are stored in bit/s for the profile block. Channel mode is 1 at 160 kbit/s
    // of audio or less, and 0 above.
    plan.profile.videoBitrate = in.videoKbits * 1000;
    plan.profile.audioBitrate = in.audioKbits * 1000;
    plan.profile.channelMode = in.audioKbits <= 160 ? 1 : 0;
    return true;
}

} // namespace

EncoderBatchPlan planEncoderBatch(const EncoderBatchInput &in)
{
    EncoderBatchPlan plan;
    // A DVD run has its own job (encoder_dvd_job.h).
    if (in.type == EncoderType::DVD) {
        plan.error = "The encoding type \"DVD\" has no encoder settings; no batch list was written.";
        return plan;
    }
    plan.type = in.type;
    // A NaN, infinite or negative length stops the plan here, leaving parts empty.
    if (!std::isfinite(in.chainSeconds) || in.chainSeconds < 0) {
        plan.error = "The program chain has no length in seconds; no batch list was written.";
        return plan;
    }
    // The length in hundredths of a second, so that the bounds and the halves are exact.
    const long long lengthCs = (long long)std::nearbyint(in.chainSeconds * 100.0);

    int n = 1;
    long long d = 0;
    // Non-extended types split by disc time. Extended types cut one part per CD, and a failed
    // check returns the plan with its error and no parts.
    if (!IsExtendedType(plan.type))
        splitParts(in, lengthCs, n, d);
    else if (!extendedParts(in, lengthCs, plan, n, d))
        return plan;
    plan.parts = n;
    plan.partLength = d;
    plan.profile.type = plan.type;
    plan.profile.motionSearchSpeed = in.motionSearchSpeed;

    // Each part starts at (part - 1) * d whole seconds. With n = 2 and d = 2500: part 1 runs from
    // 0 to 2502 into base_1.mpg, and part 2 from 2498 to -1 (the end) into base_2.mpg. A single
    // part is written to base.mpg.
    for (int part = 1; part <= n; ++part) {
        const long long start = (part - 1) * d;
        BatchPart job;
        // Neighbouring parts overlap by 2 seconds on each side of a cut; never before 0.
        job.startTime = start == 0 ? 0 : std::max(0LL, start - 2);
        job.endTime = part == n ? -1 : part * d + 2;
        job.outputFile = n == 1 ? in.outputBase + ".mpg" : in.outputBase + "_" + std::to_string(part) + ".mpg";
        plan.jobs.push_back(job);
    }

    // An unknown format still keeps parts and jobs in the plan; only the error is set. This is how
    // the caller gets N without a written list.
    plan.knownFormat = in.format != VideoFormat::Other;
    plan.profile.ntsc = in.format == VideoFormat::NTSC;
    if (!plan.knownFormat)
        plan.error = "The video format is neither PAL nor NTSC; no batch list was written.";
    return plan;
}

std::string encoderBatchText(const EncoderBatchInput &in, const EncoderBatchPlan &plan)
{
    // An empty text comes back when the plan has no parts or an unknown format.
    if (!plan.parts || !plan.knownFormat)
        return {};
    std::string out;
    out += "   object TTMPGEncBatchEncodeList  \r\n";
    out += "     List = <  \r\n";
    // The profile block is built once and repeated before each job's source and job blocks. Only
    // the time range and output file differ between jobs.
    const auto profile = profileBlock(plan.profile);
    for (const BatchPart &job : plan.jobs) {
        out += "       item    \r\n";
        addLines(out, profile);
        SourceJobValues v;
        v.type = plan.type;
        v.ntsc = plan.profile.ntsc;
        v.videoSource = in.videoSource;
        v.audioSource = in.audioSource;
        v.aspectRatio = in.aspectRatio;
        v.startTime = job.startTime;
        v.endTime = job.endTime;
        v.outputFile = job.outputFile;
        addLines(out, sourceAndJobBlocks(v));
    }
    out += "       >    \r\n";
    out += "    End \r\n";
    return out;
}

EncoderBatchResult writeEncoderBatchFile(const EncoderBatchInput &in, const std::string &path)
{
    EncoderBatchResult result;
    result.path = path;
    // Parts, jobs and error are copied before the error check, so a failed plan still reports what
    // it worked out.
    const EncoderBatchPlan plan = planEncoderBatch(in);
    result.parts = plan.parts;
    result.jobs = plan.jobs;
    result.error = plan.error;
    if (!plan.error.empty())
        return result;
    std::string error;
    // A write failure replaces the empty plan error with the writer's message, and written stays
    // false.
    if (!writeWholeFile(path, encoderBatchText(in, plan), error)) {
        result.error = error;
        return result;
    }
    result.written = true;
    return result;
}

std::string encoderBatchPath(const std::string &runFolder)
{
    // The name is found in the folder without regard to case.
    return pathInFolderCaseBlind(runFolder, "CurrentBatch.tbe");
}

} // namespace tw
