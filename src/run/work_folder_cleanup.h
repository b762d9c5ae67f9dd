// SPDX-License-Identifier: GPL-3.0-or-later
// Delete Temp Files for a run: the intermediate files in the run's own work folder and the
// encoder's batch list in the process's scratch folder.
#pragma once
#include <string>

namespace tw {

class Platform;

// Cleans the run's work folder `workFolder` (without a trailing '/'; nothing there when it is
// gone) with the full list; the batch list is the run's own, in the scratch folder. Nothing is
// reported.
void CleanWorkFolder(Platform &platform, const std::string &workFolder);

} // namespace tw
