// "DVD" only, after the audio: a set that does not fit on a DVD gets a video bitrate worked out
// and shown; a set that fits has its video stream pulled out and authored with the AC3 audio.
#include "run/stage_commands.h"

#include <cmath>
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

DvdStreamPlan PlanDvdStreams(const StageValues &v)
{
    DvdStreamPlan plan;
    const auto ac3 = fileSize(v.setFolder + "Riped.ac3");
    if (!ac3) {
        plan.error = "The audio file " + v.setFolder + "Riped.ac3 is missing.";
        return plan;
    }
    if (v.vobCount <= 0) {
        plan.error = "The set has no VOB files.";
        return plan;
    }
    long long total = 0;
    for (int i = 1; i <= v.vobCount; ++i) {
        const std::string vob = v.setFolder + v.setName + "_" + std::to_string(i) + ".vob";
        const auto n = fileSize(vob);
        if (!n) {
            plan.error = "The VOB file " + vob + " is missing.";
            return plan;
        }
        total += *n;
    }
    plan.ok = true;
    plan.ac3Kb = divRoundHalfEven(*ac3, 1024);
    plan.vobBytes = total;
    // Kilobytes against kilobytes: more than kDvdSetLimitKb whole kilobytes does not fit.
    plan.reencode = total > kDvdSetLimitKb * 1024;
    if (plan.reencode) {
        const auto seconds = ChainLengthSeconds(v.chainEntry);
        // Rounded to 2 decimals by the reader, then to whole seconds, a half to the even one.
        const long long whole = seconds ? static_cast<long long>(std::nearbyint(*seconds)) : 0;
        if (whole > 0)
            plan.videoKbits = divRoundHalfEven(8 * (kDvdVideoSpaceKb - plan.ac3Kb), whole);
        else
            plan.error = "The program chain's length is not known.";
    } else {
        plan.commands = DvdStreamCommands(v);
    }
    return plan;
}

} // namespace tw
