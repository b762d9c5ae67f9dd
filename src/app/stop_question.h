// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping a run from the window: Quit, the window's close box and Escape all ask the same
// question while a run is under way; Yes asks the run to stop (see platform/stop_request.h).
// RIP IT reads "Stop" during a run and stops it without a question.
#pragma once
#include "app/main_form.h"

namespace tw {

inline constexpr const char *kStopQuestion = "Stop the conversion?";
// The caption of Command1: "RIP IT" between runs, "Stop" while one is under way.
inline constexpr const char *kRipItCaption = "RIP IT";
inline constexpr const char *kStopCaption = "Stop";

// While a run is under way: asks "Stop the conversion?"; on Yes the run is asked to stop.
// Returns true when a run was under way (the caller does nothing else then), false otherwise.
bool AskToStopRun(MainForm &form);

// The "Stop" button: while a run is under way the run is asked to stop, with no question, and
// true is returned; false otherwise (the button is RIP IT then).
bool StopRunAtOnce();

// Command1 for the time of a run: it reads "Stop" and stays usable; afterwards "RIP IT" again.
void ShowStopButton(MainForm &form);
void ShowRipItButton(MainForm &form);

} // namespace tw
