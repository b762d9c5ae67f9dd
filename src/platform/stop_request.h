// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop the conversion run, made by the window (the user answered Yes to "Stop the
// conversion?") or by a signal to tarnwick-cli. The command runner honours it while it waits for
// a tool: it ends the tool's whole process group (stop request, a short grace, then kill) and
// returns; the run then sees StopRequested() and stops at that step.
//
// One request for the whole process; setting it is safe inside a signal handler.
#pragma once

namespace tw {

// Asks the running conversion to stop; `signal` is the signal that asked (0 for the user).
void RequestStop(int signal = 0);
bool StopRequested();
// The signal of the last request that came from a signal (kept after ClearStop), or 0.
int StopSignal();
// Forgets the request: a run that has ended, or a new one that begins, is not stopped by it.
void ClearStop();

// While a run is under way (the window asks before it quits).
void SetRunActive(bool active);
bool RunActive();

} // namespace tw
