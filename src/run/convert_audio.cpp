// SPDX-License-Identifier: GPL-3.0-or-later
// Step 3: the audio track converted to 44100 Hz stereo WAV with normalisation (AC3 for "DVD").
#include "run/stage_commands.h"

#include "run/rip_command.h"
#include "run/run_plan.h"
#include "run/work_names.h"

namespace tw {

// The output sits in the work folder under the AC3 work name for a DVD job and the WAV work name
// for every other type, and BeSweetCommand passes it as BeSweet's -output.
std::string AudioOutputFile(const ConversionJob &job, const RunPlan &plan)
{
    return plan.workFolder + "/" + (job.isDvd() ? work::kAc3 : work::kWav);
}

Command BeSweetCommand(const ConversionJob &job, const RunPlan &plan, const std::string &input)
{
    const std::string output = AudioOutputFile(job, plan);
    // Only the last of AudioStreamArgs goes to -substream; the vStrip join below takes all of
    // them.
    const std::string stream = AudioStreamArgs(job.audio).back();
    // Each list starts with ")", which closes the "-core(" group of the fixed arguments. DVD adds
    // an AC3 group with -b 384; the others add -2ch, then a resampling group to 44100 with
    // normalisation.
    const std::vector<std::string> options =
        job.isDvd() ? std::vector<std::string>{")", "-ac3enc(", "-b", "384", ")", "-ota(", "-d", "auto", ")"}
                    : std::vector<std::string>{"-2ch", ")",     "-ssrc(", "--rate", "44100", "--normalize",
                                               ")",    "-ota(", "-d",     "auto",   ")"};
    Command cmd;
    cmd.program = plan.appFolder + "/BeSweet/besweet";
    cmd.args = {"-core(", "-input", input, "-substream", stream, "-output", output};
    // Only the shown copy quotes the two paths, so the displayed command stays readable when they
    // contain blanks; the arguments actually run are left unquoted.
    cmd.shownArgs = {"-core(", "-input", "\"" + input + "\"", "-substream", stream, "-output", "\"" + output + "\""};
    for (const auto &o : options) {
        cmd.args.push_back(o);
        cmd.shownArgs.push_back(o);
    }
    return cmd;
}

std::vector<Command> ConvertAudioCommands(const ConversionJob &job, const RunPlan &plan)
{
    const std::string list = plan.workFolder + "/" + work::kSetList;
    // V: the highest number of the set's VOB files.
    const int vobCount = plan.vobNumbers.empty() ? 0 : plan.vobNumbers.back();
    // A track that needs no join is read straight from the set list, whatever the VOB count.
    if (!job.audio.needsJoin())
        return {BeSweetCommand(job, plan, list)};
    // A join with no VOB numbers yields no commands at all.
    if (vobCount <= 0)
        return {};
    // With one VOB there is nothing to join, so BeSweet reads the set list directly.
    if (vobCount == 1)
        return {BeSweetCommand(job, plan, list)};
    // With two or more VOBs, vStrip first writes the stream to the joined work file, and BeSweet
    // then reads that file; the order of the two commands matters.
    const std::string joined = plan.workFolder + "/" + work::kJoinedAudio;
    Command join;
    join.program = plan.appFolder + "/vStrip";
    join.args = {list, "-!o" + joined};
    for (auto &a : AudioStreamArgs(job.audio))
        join.args.push_back(a);
    return {join, BeSweetCommand(job, plan, joined)};
}

} // namespace tw
