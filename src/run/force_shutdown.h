// SPDX-License-Identifier: GPL-3.0-or-later
// Power-off when a run has succeeded and "Shutdown PC When Done" is checked.
#pragma once

namespace tw {

class Platform;

// Asks the platform to switch the machine off and returns at once; the answer is not looked at.
// The platform refuses while TARNWICK_NO_POWEROFF is set.
void ForceShutdown(Platform &platform);

} // namespace tw
