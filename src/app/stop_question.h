// Stopping a run from the window: Quit, the window's close box and Escape all ask the same
// question while a run is under way; Yes asks the run to stop (see platform/stop_request.h).
#pragma once
#include "app/main_form.h"

namespace tw {

inline constexpr const char *kStopQuestion = "Stop the conversion?";

// While a run is under way: asks "Stop the conversion?"; on Yes the run is asked to stop.
// Returns true when a run was under way (the caller does nothing else then), false otherwise.
bool AskToStopRun(MainForm &form);

} // namespace tw
