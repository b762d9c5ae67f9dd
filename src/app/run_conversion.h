// SPDX-License-Identifier: GPL-3.0-or-later
// RIP IT in the window: the conversion job built from the window's choices (window_job.h) and
// run (run/conversion_run.h) with the window as its screen: the step labels and DONE marks, the
// progress caption and bar, the title, the encoder watch on Timer1, and the frozen controls.
#pragma once
#include <vector>

#include "app/main_form.h"
#include "run/conversion_run.h"

namespace tw {

// The whole run for the window's choices (the Click handler of Command1 calls it).
RunResult RunConversion(MainForm &form, const RunEvents &events = {});

// The run of a job built beforehand (the command line builds its own from its options), shown
// in the window's state.
RunResult RunConversion(MainForm &form, const JobBuild &build, const RunEvents &events = {});

// The fifteen controls the run disables, in the order it disables (and later enables) them.
// RIP IT is not among them: during a run it reads "Stop" (app/stop_question.h).
std::vector<Control *> FrozenControls(MainForm &form);

// The label of a step ("step1", "Step2", ... "step6") and its DONE mark.
Control &StepLabel(MainForm &form, RunStepKind step);
Control &StepDoneMark(MainForm &form, RunStepKind step);

} // namespace tw
