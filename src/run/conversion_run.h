// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion run: what RIP IT does with a conversion job, from its refusal or the question
// about files it would replace to the completion message. It freezes the screen (run_screen.h),
// works out the run's plan (run_plan.h) and carries its steps out in order (rip, frame server,
// audio, batch list, encoder, disc images), each shown by its label and marked DONE when it ends,
// then restores the screen whatever happened.
//
// A step whose tool left no usable output stops the run there: the message names the step and
// repeats the last lines the tool printed, the partial outputs of that step are removed, and
// neither the completion message nor the power-off follows. The run's outcome is also returned,
// so that the command-line front end can set its exit status.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "run/conversion_job.h"
#include "run/run_messages.h"
#include "run/run_progress.h"

namespace tw {

class Platform;
class RunScreen;

// What a front end may follow while a run goes on. Every member is optional.
struct RunEvents {
    // A step's label has just been shown, with the step's name.
    std::function<void(RunStepKind step, const std::string &name)> stepStarted;
    // The step's DONE mark has just been shown.
    std::function<void(RunStepKind step, const std::string &name)> stepDone;
    // A step starts its tool, with the command line (Command::text()).
    std::function<void(const std::string &tool, const std::string &commandLine)> toolStarted;
    // A tool of the running step printed its progress (0 to 100).
    std::function<void(const std::string &tool, int percent)> progress;
    // The same moment with the figures worked out: the running step's ("TMPGEnc 42%, 87 fps,
    // 0:41 left") and the whole run's ("37% of the run, about 2:10 left").
    std::function<void(const std::string &stepText, const std::string &runText, int stepPercent)> figures;
    // Files the run would replace exist: true to replace them. Without it the run asks with
    // the platform's Yes/No question "These files exist: ... Replace them?".
    std::function<bool(const std::vector<std::string> &existing)> replaceExisting;
    // Any other line a tool printed (its own output and its complaints).
    std::function<void(const std::string &tool, const std::string &line)> toolLine;
    // A message box of the run itself is about to be shown; `completion` for the completion
    // message. (Messages of the parts it calls, such as the rip's, come straight from them.)
    std::function<void(const std::string &text, bool completion)> message;
};

enum class RunOutcome {
    Refused,   // a check failed before anything was made (or the user would not replace files)
    Failed,    // a step stopped the run
    Stopped,   // the user (or a signal) stopped the run
    Completed, // the completion message was shown
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Refused;
    std::string message;           // the last message the run itself showed ("" when a part showed its own)
    std::vector<std::string> kept; // after a stop: the files the run wrote that stay
};

// The run of a job on a screen, on the disc the scan found (its record of the chain sizes the
// plan). A refused build shows its refusal and runs nothing.
RunResult RunJob(Platform &platform, RunScreen &screen, const JobBuild &build, const DiscScan &scan,
                 const RunEvents &events = {});

} // namespace tw
