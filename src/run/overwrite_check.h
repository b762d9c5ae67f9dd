// SPDX-License-Identifier: GPL-3.0-or-later
// The files a run will write under their final names that exist already, from its plan, so that
// no earlier result is replaced by surprise: MPEG files, disc images (.bin and .cue), the info file
// of a rip, the VOB pieces and project of "Only Rip Vob's", a "DVD" run's VIDEO_TS folder and image.
#pragma once
#include <string>
#include <vector>

namespace tw {

struct RunPlan;

// Those of the plan's outputs and of the earlier parts of its set that exist now (found without
// regard to letter case), as they are spelled on disk: the files the run would replace or remove.
std::vector<std::string> ExistingFinalOutputs(const RunPlan &plan);

// "These files exist:\r    <path>\r...\rReplace them?" (lines separated by '\r').
std::string OverwriteQuestion(const std::vector<std::string> &existing);

} // namespace tw
