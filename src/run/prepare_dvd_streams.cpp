// "DVD" only, after the audio: a set that does not fit on a DVD gets a video bitrate worked out
// and shown; a set that fits has its video stream pulled out and authored with the AC3 audio.
#include "run/stage_commands.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "scan/entries.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

// The size of the file at `path` (its name found without regard to case), or none.
std::optional<long long> fileSize(const std::string &path)
{
    std::error_code ec;
    const std::string real = pathCaseBlind(path);
    if (!fs::is_regular_file(real, ec))
        return std::nullopt;
    const auto n = fs::file_size(real, ec);
    if (ec)
        return std::nullopt;
    return static_cast<long long>(n);
}

} // namespace

std::vector<Command> DvdStreamCommands(const StageValues &v)
{
    Command demux;
    demux.program = v.appFolder + "/vstrip.bat";
    demux.args = {v.setFolder + "Riped.lst", "-!do" + v.setFolder + "Riped.m2v", "0xE0"};
    Command author;
    author.program = v.appFolder + "/ifoedit/ifoedit.bat";
    author.args = {v.setFolder + "Riped.m2v", v.setFolder + "Riped.ac3"};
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
    plan.ok = true;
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

DvdStreamPlan PlanDvdStreams(const StageValues &v)
{
    DvdStreamPlan missing;
    const auto ac3 = fileSize(v.setFolder + "Riped.ac3");
    if (!ac3) {
        missing.error = "The audio file " + v.setFolder + "Riped.ac3 is missing.";
        return missing;
    }
    if (v.vobCount <= 0) {
        missing.error = "The set has no VOB files.";
        return missing;
    }
    DvdSizes sizes{0, *ac3, v.chain.seconds()};
    for (int i = 1; i <= v.vobCount; ++i) {
        const std::string vob = v.setFolder + v.setName + "_" + std::to_string(i) + ".vob";
        const auto n = fileSize(vob);
        if (!n) {
            missing.error = "The VOB file " + vob + " is missing.";
            return missing;
        }
        sizes.vobBytes += *n;
    }
    DvdStreamPlan plan = PlanDvdStreams(sizes, DvdDiscBytes());
    if (!plan.reencode)
        plan.commands = DvdStreamCommands(v);
    return plan;
}

} // namespace tw
