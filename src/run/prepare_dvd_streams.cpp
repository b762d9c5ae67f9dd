// SPDX-License-Identifier: GPL-3.0-or-later
// "DVD" only: a set that does not fit on a DVD gets a video bitrate worked out; a set that fits
// has its video stream pulled out and authored with the AC3 audio.
#include "run/stage_commands.h"

#include <cmath>
#include <cstdlib>

#include "base/numbers.h"
#include "run/run_plan.h"
#include "run/work_names.h"

namespace tw {

std::vector<Command> DvdStreamCommands(const RunPlan &plan)
{
    const std::string s = plan.workFolder + "/";
    Command demux;
    demux.program = plan.appFolder + "/vstrip.bat";
    demux.args = {s + work::kSetList, "-!do" + s + work::kVideoStream, "0xE0"};
    Command author;
    author.program = plan.appFolder + "/ifoedit/ifoedit.bat";
    // The streams lie in the work folder; VIDEO_TS goes where the run's outputs go, its chapters
    // from the run's cell times (or those beside the info file).
    author.args = {"-o", DvdOutputFolder(plan), "-c", plan.cellTimes, s + work::kVideoStream, s + work::kAc3Authored};
    return {demux, author};
}

long long DvdDiscBytes()
{
    if (const char *e = std::getenv("TARNWICK_DVD_CAPACITY")) {
        const auto n = wholeNumber(e);
        if (n && *n >= 8LL * 1024 * 1024 && *n <= kDvdDiscBytes)
            return *n;
    }
    return kDvdDiscBytes;
}

long long DvdVobBudget(long long discBytes)
{
    return discBytes - kDvdFileSystemReserve - kDvdIfoReserve;
}

DvdStreamPlan PlanDvdStreams(const DvdSizes &sizes, long long discBytes)
{
    DvdStreamPlan plan;
    plan.discBytes = discBytes;
    plan.vobBudget = DvdVobBudget(discBytes);
    plan.ac3Kb = divRoundHalfEven(sizes.ac3Bytes, 1024);
    plan.ac3Bytes = sizes.ac3Bytes;
    plan.vobBytes = sizes.vobBytes;
    // The ripped VOB files already hold the picture with its packs (and the ripped sound, so this
    // errs on the safe side); the AC3 file gets its packs.
    plan.reencode = sizes.vobBytes + sizes.ac3Bytes * kDvdPackPerMille / 1000 > plan.vobBudget;
    if (!plan.reencode)
        return plan;
    // The chain's seconds rounded to whole seconds, a half to the even one.
    const long long whole = static_cast<long long>(std::nearbyint(sizes.seconds));
    if (whole <= 0) {
        plan.error = "The program chain's length is not known.";
        return plan;
    }
    const long long streams = (plan.vobBudget - kDvdNavBytesPerSecond * whole) * 1000 / kDvdPackPerMille;
    const long long video = (streams - sizes.ac3Bytes) * kDvdRatePerMille / 1000;
    long long kbits = video > 0 ? video * 8 / whole / 1000 : 0;
    if (kbits > kDvdMaxVideoKbits) {
        kbits = kDvdMaxVideoKbits;
        plan.videoCapped = true;
    }
    if (kbits < 64) {
        plan.error = "The film (" + std::to_string(whole) +
                     " s) is too long for one single-layer DVD: it would leave " +
                     std::to_string(std::max(0LL, kbits)) + " kbit/s for the picture.";
        return plan;
    }
    plan.videoKbits = kbits;
    return plan;
}

} // namespace tw
