// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/step_runner.h"
#include "platform/stop_request.h"
#include "run/partial_outputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "base/case_blind.h"
#include "base/text.h"
#include "common/d2v.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

StepRunner::Stamp stampOf(const std::string &path)
{
    // A path that is missing, cannot be stat'ed or is not a regular file (a folder, say) gives a
    // stamp with exists false.
    StepRunner::Stamp s;
    struct stat st {};
    if (::stat(pathCaseBlind(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    // The modification time in nanoseconds, e.g. 12 s and 5 ns give 12000000005.
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

bool changedSince(const StepRunner::Stamp &before, const StepRunner::Stamp &now)
{
    // A file counts as written when it exists now and was absent before, or when its device,
    // inode, size or time differs. A file replaced by rename gets a new inode even if size and
    // time match. A file removed since the snapshot counts as unchanged.
    return now.exists && (!before.exists || now.dev != before.dev || now.ino != before.ino || now.size != before.size ||
                          now.mtimeNs != before.mtimeNs);
}

std::string seconds1(double s)
{
    char buf[32];
    // One decimal, so 59.96 shows as "60.0".
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// What is wrong with the length of an output, or "".
std::string lengthProblem(const ExpectedOutput &out)
{
    // Plain files and outputs with no asked length are not measured.
    if (out.kind == OutputKind::File || !out.seconds)
        return {};
    const std::string real = pathCaseBlind(out.path);
    const std::optional<double> measured =
        out.kind == OutputKind::RipProject ? RipProjectSeconds(real) : MediaSeconds(real);
    const char *what = out.kind == OutputKind::Mpeg  ? "an MPEG file"
                       : out.kind == OutputKind::Wav ? "a WAV file"
                                                     : "a rip's project";
    if (!measured)
        return out.path + " cannot be read as " + what + ".";
    // An asked 3600 s gives 72 s of tolerance, so a measured 3530 s (70 s off) passes.
    const double tolerance = LengthTolerance(*out.seconds);
    if (std::abs(*measured - *out.seconds) <= tolerance)
        return {};
    return out.path + " holds " + seconds1(*measured) + " s where " + seconds1(*out.seconds) +
           " s were asked (give or take " + seconds1(tolerance) + " s).";
}

} // namespace

double LengthTolerance(double expectedSeconds)
{
    // 2 % only passes the 1 s floor above 50 s: 30 s gives 1 s, 600 s gives 12 s.
    return std::max(1.0, 0.02 * expectedSeconds);
}

std::optional<double> MediaSeconds(const std::string &path)
{
    // Sets libavformat's log level for the whole process, so it prints nothing.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    // The duration is used only once stream info was found; AV_NOPTS_VALUE or a duration of 0 or
    // less gives none. The context is closed on every path once opened.
    if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        seconds = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    avformat_close_input(&ctx);
    return seconds;
}

std::optional<double> RipProjectSeconds(const std::string &path)
{
    d2v::Project p;
    std::string error;
    if (!d2v::readProject(path, p, error) || p.video.rateNum <= 0 || p.video.rateDen <= 0)
        return std::nullopt;
    // Frames times den over num: 1798 frames at 30000/1001 give 1798 × 1001 / 30000 ≈ 59.99 s.
    return static_cast<double>(p.video.frames) * p.video.rateDen / p.video.rateNum;
}

std::string DiscImageProblem(const std::string &line)
{
    // The first phrase found wins; a line matching none gives "".
    if (line.find("stream may be truncated") != std::string::npos)
        return "it warned that a stream may be truncated";
    if (line.find("falls into same sector as previous one") != std::string::npos)
        return "it warned that two entry points fall into the same sector";
    if (line.find("closest possible entry point") != std::string::npos)
        return "it could not place an entry point where it was asked (past the end of its track)";
    return {};
}

StepRunner::StepRunner(Platform &platform, std::function<void(const std::string &line)> onLine)
    : platform_(platform), onLine_(std::move(onLine))
{}

StepRunner::Snapshot StepRunner::snapshot(const std::vector<ExpectedOutput> &outputs) const
{
    Snapshot s;
    for (const auto &o : outputs)
        s.files.emplace_back(o, stampOf(o.path));
    return s;
}

bool StepRunner::stopRequested() const
{
    return stop_ || StopRequested();
}

void StepRunner::removeWritten(const Snapshot &before) const
{
    // Temporary siblings go for every output; the output itself only when it changed since the
    // snapshot, so a file this step left untouched stays. Removal errors are ignored.
    for (const auto &[out, stamp] : before.files) {
        // What a tool left under the temporary names it writes before renaming.
        RemoveTemporarySiblings(pathCaseBlind(out.path));
        if (!changedSince(stamp, stampOf(out.path)))
            continue;
        std::error_code ec;
        fs::remove(pathCaseBlind(out.path), ec);
    }
}

StepVerdict StepRunner::run(const Step &step)
{
    // Messages name the tool by its program's file name: "/a/BeSweet/besweet" gives "besweet".
    const std::string tool = fs::path(step.command.program).filename().string();
    Snapshot before = snapshot(step.outputs);
    before.discImageTool = step.discImageTool;
    before.subject = step.subject;
    before.shownOutputs = step.shownOutputs;
    // Stopped before the start: nothing ran, so nothing is removed.
    if (stopRequested()) {
        StepVerdict v;
        v.ok = false;
        v.stopped = true;
        v.tool = tool;
        v.problem = "The run was stopped before " + tool + " started.";
        return v;
    }
    // The flag is set on a copy, so the step's own command is left as it is.
    Command cmd = step.command;
    cmd.errorsToOutput = true;
    // The callback gathers the disc image findings into `before`, which judge() reads afterwards.
    // Each line then goes on to onLine_.
    const CommandOutcome outcome = platform_.runCommand(cmd, [&](const std::string &line) {
        if (step.discImageTool) {
            // A line holding "ERROR" anywhere fails the step; each problem is kept with the
            // trimmed line after it, as "<problem>: <line>".
            if (line.find("ERROR") != std::string::npos)
                before.discImageError = true;
            const std::string p = DiscImageProblem(line);
            if (!p.empty())
                before.discImageProblems.push_back(p + ": " + trimBlanks(line));
        }
        if (onLine_)
            onLine_(line);
    });
    return judge(tool, before, outcome);
}

StepVerdict StepRunner::judge(const std::string &tool, const Snapshot &before, const CommandOutcome &outcome)
{
    StepVerdict v;
    v.tool = tool;
    v.lastWords = outcome.lastLines;
    // Every failure goes through here and removes what the step wrote, so a failed step leaves
    // none of its outputs.
    auto fail = [&](std::string problem) {
        v.ok = false;
        v.problem = std::move(problem);
        removeWritten(before);
        return v;
    };
    // Checked first, so a tool that the stop ended counts as stopped and not as failing on its
    // own.
    if (stopRequested()) {
        v.stopped = true;
        return fail("The run was stopped while " + tool + " worked.");
    }
    if (!outcome.started)
        return fail(outcome.startError + ".");
    if (before.discImageError)
        return fail(tool + " reported an error for " + before.subject + ".");
    // Missing outputs first: that is what the user misses most plainly.
    for (const auto &[out, stamp] : before.files) {
        if (!out.required)
            continue;
        const Stamp now = stampOf(out.path);
        // A required output left as it was before the step counts as missing, as does an empty
        // one. shownOutputs, when set, names the outputs instead of the path.
        if (!changedSince(stamp, now) || now.size == 0)
            return fail(tool + " left no usable " + (before.shownOutputs.empty() ? out.path : before.shownOutputs) +
                        ".");
    }
    if (!outcome.succeeded())
        return fail(outcome.problem(tool));
    for (const auto &[out, stamp] : before.files) {
        // An optional output is checked for length only when the tool wrote it. The order of
        // checks is stop, start, ERROR lines, required outputs, exit status, lengths, disc
        // problems; the first that fails decides.
        if (!out.required && !changedSince(stamp, stampOf(out.path)))
            continue;
        const std::string p = lengthProblem(out);
        if (!p.empty())
            return fail(p);
    }
    if (!before.discImageProblems.empty())
        return fail(tool + " cannot be trusted with this disc: " + before.discImageProblems.front() + ".");
    // An ok verdict still carries the tool's last lines.
    return v;
}

} // namespace tw
