// SPDX-License-Identifier: GPL-3.0-or-later
// A run never writes over or into the disc it converts: an output that is the input image, or
// that is, holds or lies inside the input disc's video_ts folder (compared by real path and by
// device and inode, so links and other spellings of the same place count), is refused before
// anything runs, whatever the user agreed to replace.
#pragma once
#include <string>
#include <vector>

#include "run/conversion_job.h"

namespace tw {

// The refusal for the first of `paths` that would touch the job's input disc, or "" when none
// does (and for an info file as input).
std::string OutputTouchesInput(const ConversionJob &job, const std::vector<std::string> &paths);

} // namespace tw
