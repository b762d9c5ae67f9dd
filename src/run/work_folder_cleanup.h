// SPDX-License-Identifier: GPL-3.0-or-later
// The work-folder cleanup for the job's input: the folder of the output (the disc as input)
// or of the info file, and the list that fits the input.
#pragma once
#include <string>

#include "run/conversion_job.h"

namespace tw {

class Platform;

// The folder the cleanup works in (ending with '/'), or "" when it does not exist: the output
// folder for the disc as input, else the folder of the info file.
std::string CleanTargetFolder(Platform &platform, const ConversionJob &job);

// True when the input is the info file of a full run's rip ("Riped_1.twk", any case): the
// input-set list is used then, else the full list.
bool UsesInputSetList(const ConversionJob &job);

// Both of the above for the job's input; the batch list is the run's own, in the scratch
// folder. Nothing is reported.
void CleanWorkFolder(Platform &platform, const ConversionJob &job);

} // namespace tw
