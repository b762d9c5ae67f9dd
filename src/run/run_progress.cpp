// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tw {

double RunStepWeight(RunStepKind kind, Quality quality)
{
    // Every kind but Encode has one fixed weight whatever the quality; Encode breaks out of the
    // switch to the quality table below.
    switch (kind) {
    // Measured with bench/progress_bench.sh (a 3-minute PAL disc, VCD image, Normal quality):
    // the encode takes about three quarters of a run.
    case RunStepKind::Rip:
        return 0.004;
    case RunStepKind::FrameServer:
        return 0.0015;
    case RunStepKind::Audio:
        return 0.012;
    case RunStepKind::BatchList:
        return 0.0;
    case RunStepKind::Image:
        return 0.008;
    case RunStepKind::Authoring: // the DVD's video stream pulled out, or the folder authored
        return 0.01;
    case RunStepKind::Encode:
        break;
    }
    // The encoder's cost follows its motion-search effort (cheapest first).
    static const std::pair<Quality, double> byQuality[] = {
        {Quality::Lowest, 0.035}, {Quality::MotionEstimate, 0.045}, {Quality::Low, 0.05}, {Quality::Normal, 0.06},
        {Quality::High, 0.09},    {Quality::Highest, 0.14},
    };
    for (const auto &[q, w] : byQuality)
        if (q == quality)
            return w;
    // A quality missing from the table costs as much as Normal.
    return 0.06;
}

double RunProgress::steadySeconds()
{
    using namespace std::chrono;
    // Only differences between two readings mean anything, since the steady clock's epoch is
    // unspecified.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RunProgress::RunProgress(const std::vector<std::pair<RunStepKind, double>> &steps, double filmSeconds, double frameRate,
                         Clock clock)
    : filmSeconds_(filmSeconds), frameRate_(frameRate), clock_(std::move(clock))
{
    // A negative weight counts as zero, so it can never pull the run's total or percent down.
    for (const auto &[kind, weight] : steps)
        steps_.push_back({kind, std::max(0.0, weight)});
}

void RunProgress::startStep(RunStepKind kind, int parts)
{
    // Starting a step closes the running one first, recording how long it took.
    if (current_ >= 0)
        endStep();
    int found = -1;
    // The first unfinished entry of the kind is taken, so a kind planned twice is matched in plan
    // order; one already done or never planned gets a new zero-weight entry at the end.
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].kind == kind && !steps_[i].done) {
            found = static_cast<int>(i);
            break;
        }
    if (found < 0) {
        steps_.push_back({kind, 0.0});
        found = static_cast<int>(steps_.size()) - 1;
    }
    current_ = found;
    parts_ = std::max(1, parts);
    part_ = 0;
    partPercent_ = 0;
    stepStart_ = clock_();
    // A new step has no anchor yet; the next report of real work sets it.
    anchorTime_ = -1;
    anchorFraction_ = 0;
}

void RunProgress::setParts(int parts)
{
    parts_ = std::max(1, parts);
    // Keeps the current part inside the new count: dropping from 3 parts to 2 while on part 2
    // moves it to part 1.
    part_ = std::min(part_, parts_ - 1);
}

void RunProgress::toolPercent(int percent, int part)
{
    if (current_ < 0)
        return;
    // Out-of-range reports are clamped rather than dropped, so a stray 101% still reads as the
    // step's end.
    part = std::clamp(part, 0, parts_ - 1);
    percent = std::clamp(percent, 0, 100);
    part_ = part;
    partPercent_ = percent;
    // The pace is taken from the first report of real work on: what the tool spent starting up
    // (reading its input, starting threads) says nothing of how fast the rest goes.
    if (anchorTime_ < 0 && fraction() > 0) {
        anchorTime_ = clock_();
        anchorFraction_ = fraction();
    }
}

void RunProgress::endStep()
{
    if (current_ < 0)
        return;
    Step &s = steps_[current_];
    // These seconds feed the whole run's seconds per unit of weight in figures().
    s.seconds = clock_() - stepStart_;
    s.done = true;
    current_ = -1;
}

RunStepKind RunProgress::currentKind() const
{
    // With no step running this answers Rip, so callers should check running() first.
    return current_ >= 0 ? steps_[current_].kind : RunStepKind::Rip;
}

double RunProgress::fraction() const
{
    if (current_ < 0)
        return 0;
    // Each part is an equal share: part 1 of 2 at 50% gives (1 + 0.5) / 2 = 0.75.
    return (part_ + partPercent_ / 100.0) / parts_;
}

double RunProgress::elapsedInStep() const
{
    return current_ < 0 ? 0 : std::max(0.0, clock_() - stepStart_);
}

RunFigures RunProgress::figures() const
{
    RunFigures f;
    const double frac = fraction();
    const double elapsed = elapsedInStep();
    // The small bias stops rounding error from losing a percent: 0.29 * 100 is 28.999999999999996
    // in doubles and would floor to 28.
    f.stepPercent = static_cast<int>(std::floor(frac * 100 + 1e-9));

    // The running step: its speed and time left from its own pace, since its first report of
    // real work once that is a percent behind, else since the step began.
    if (current_ >= 0 && frac > 0 && elapsed > 0) {
        double done = frac, seconds = elapsed;
        const double sinceAnchor = clock_() - anchorTime_;
        // Until the step is a full percent past its anchor, the pace is taken from the step's
        // start instead.
        if (anchorTime_ >= 0 && frac - anchorFraction_ >= 0.01 && sinceAnchor > 0) {
            done = frac - anchorFraction_;
            seconds = sinceAnchor;
        }
        const double perSecond = done / seconds;
        // At 0.01 per second with 0.4 done, 0.6 remains and takes 60 seconds.
        f.stepSecondsLeft = (1 - frac) / perSecond;
        const double film = done * filmSeconds_;
        const RunStepKind kind = steps_[current_].kind;
        // Half of a 3600-second film done in 900 seconds at 25 frames per second gives 1800 * 25 /
        // 900 = 50 fps.
        if (kind == RunStepKind::Encode && frameRate_ > 0)
            f.framesPerSecond = film * frameRate_ / seconds;
        else if (kind != RunStepKind::BatchList && filmSeconds_ > 0)
            f.realTime = film / seconds;
    }

    // The whole run.
    double total = 0, doneUnits = 0, doneSeconds = 0, toCome = 0;
    bool anyFinished = false;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const Step &s = steps_[i];
        total += s.weight;
        if (s.done) {
            doneUnits += s.weight;
            doneSeconds += s.seconds;
            // A finished step of zero weight gives no cost per unit, so it does not yet allow a
            // run estimate.
            anyFinished = anyFinished || s.weight > 0;
        } else if (static_cast<int>(i) != current_) {
            toCome += s.weight;
        }
    }
    double running = 0;
    if (current_ >= 0) {
        running = steps_[current_].weight;
        doneUnits += running * frac;
        doneSeconds += elapsed;
    }
    // A plan with no weight at all shows the running step's percent as the run's.
    f.runPercent =
        total > 0 ? std::clamp(static_cast<int>(std::floor(doneUnits / total * 100 + 1e-9)), 0, 100) : f.stepPercent;
    if (anyFinished && doneUnits > 0) {
        // With 0.2 units done in 60 seconds, each unit costs 300 seconds, which prices the steps
        // still to come.
        const double secondsPerUnit = doneSeconds / doneUnits;
        double left = toCome * secondsPerUnit;
        if (f.stepSecondsLeft)
            left += *f.stepSecondsLeft;
        else
            left += running * (1 - frac) * secondsPerUnit;
        f.runSecondsLeft = left;
    }
    return f;
}

std::string FormatDuration(double seconds)
{
    // Rounds to the nearest second and shows negatives as zero: 3725.4 gives "1:02:05", 65 gives
    // "1:05".
    const long long s = seconds <= 0 ? 0 : static_cast<long long>(std::llround(seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string StepProgressText(const std::string &tool, const RunFigures &f)
{
    std::string t = tool.empty() ? std::string() : tool + " ";
    t += std::to_string(f.stepPercent) + "%";
    // A finished step shows its percent alone, without speed or time left.
    if (f.stepPercent >= 100)
        return t;
    char buf[32];
    if (f.framesPerSecond) {
        std::snprintf(buf, sizeof buf, ", %.0f fps", *f.framesPerSecond);
        t += buf;
    } else if (f.realTime) {
        // Below 10x one decimal is kept (12.5x would print as 12x without this split, 9.5x as
        // 9.5x).
        std::snprintf(buf, sizeof buf, *f.realTime < 10 ? ", %.1fx" : ", %.0fx", *f.realTime);
        t += buf;
    }
    if (f.stepSecondsLeft)
        t += ", " + FormatDuration(*f.stepSecondsLeft) + " left";
    return t;
}

std::string RunProgressText(const RunFigures &f)
{
    std::string t = std::to_string(f.runPercent) + "% of the run";
    if (f.runSecondsLeft)
        t += ", about " + FormatDuration(*f.runSecondsLeft) + " left";
    return t;
}

} // namespace tw
