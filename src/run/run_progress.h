// SPDX-License-Identifier: GPL-3.0-or-later
// How far a conversion run has come and how long it still needs.
//
// The run is planned as a list of steps, each with a weight: its expected share of the whole
// run's time. While a step runs, its tool's percent gives the step's own speed and time left;
// the whole run's percent is the finished steps' weights plus the running step's part of its
// weight. Once a first step has finished, the seconds one unit of weight has really cost so far
// turn the weights of the steps still to come into seconds, so the whole run's time left follows
// this machine and this disc rather than the table.
//
// Speeds are given where they mean something: frames per second for the encoder, and how many
// seconds of the film pass per second of work ("x real time") for the other tools.
#pragma once
#include "run/conversion_job.h"
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// The steps as the run shows them: the six labels of the window, and the "DVD" authoring, which
// has none.
enum class RunStepKind { Rip, FrameServer, Audio, BatchList, Encode, Image, Authoring };

// The expected cost of each step, in seconds of work per second of film on a middling machine,
// at the encoding quality given.
double RunStepWeight(RunStepKind kind, Quality quality = Quality::Normal);

struct RunFigures {
    int stepPercent = 0;                   // the running step, 0 to 100
    std::optional<double> framesPerSecond; // the encoder's speed
    std::optional<double> realTime;        // seconds of film per second of work (other tools)
    std::optional<double> stepSecondsLeft;
    int runPercent = 0;                   // the whole run, 0 to 100
    std::optional<double> runSecondsLeft; // once a first step has finished
};

class RunProgress {
public:
    // Seconds on a steady clock; tests give their own.
    using Clock = std::function<double()>;
    static double steadySeconds();

    // `steps` in the order they will run, with their weights; `filmSeconds` is the length of the
    // chain the run converts and `frameRate` its frame rate (the encoder's frames per second
    // are counted against it).
    RunProgress(const std::vector<std::pair<RunStepKind, double>> &steps, double filmSeconds, double frameRate,
                Clock clock = &RunProgress::steadySeconds);

    // The step of that kind begins (a kind that is not in the plan is added at the end with no
    // weight). `parts`: how many tools the step runs one after the other, each an equal share.
    void startStep(RunStepKind kind, int parts = 1);
    // The running step turns out to run `parts` tools.
    void setParts(int parts);
    // The running step's tool number `part` (from 0) reports its percent.
    void toolPercent(int percent, int part = 0);
    // The running step has ended (successfully or not).
    void endStep();

    RunFigures figures() const;
    bool running() const { return current_ >= 0; }
    RunStepKind currentKind() const;

private:
    struct Step {
        RunStepKind kind;
        double weight;
        double seconds = 0; // how long it took, once done
        bool done = false;
    };
    double fraction() const; // of the running step
    double elapsedInStep() const;

    std::vector<Step> steps_;
    double filmSeconds_, frameRate_;
    Clock clock_;
    int current_ = -1;
    int parts_ = 1;
    int part_ = 0;
    int partPercent_ = 0;
    double stepStart_ = 0;
    double anchorTime_ = -1; // the running step's first report of work done, or -1
    double anchorFraction_ = 0;
};

// "1:05" (minutes and seconds), "1:02:05" from an hour on.
std::string FormatDuration(double seconds);

// The running step's figures as the progress label and the CLI show them:
// "TMPGEnc 42%, 87 fps, 0:41 left"; "BeSweet 42%, 12.5x, 0:41 left"; "TMPGEnc 100%" at the end.
std::string StepProgressText(const std::string &tool, const RunFigures &f);

// The whole run's figures: "37% of the run, about 2:10 left" ("37% of the run" before the first
// step has finished).
std::string RunProgressText(const RunFigures &f);

} // namespace tw
