// The files a run will write under their final names, worked out from the window's choices
// before anything runs, so that no earlier result is replaced by surprise: MPEG files, disc
// images (.bin and .cue), the info file of a rip, and the VOB pieces and project of "Only Rip
// Vob's". (Intermediate files are the run's own and are not asked about.)
#pragma once
#include <string>
#include <vector>

#include "app/main_form.h"

namespace tw {

// Full paths, in the order the run writes them; empty when the output folder does not exist.
std::vector<std::string> FinalOutputs(MainForm &form);

// Those of FinalOutputs that exist now (found without regard to letter case), as they are
// spelled on disk.
std::vector<std::string> ExistingFinalOutputs(MainForm &form);

// "These files exist:\r    <path>\r...\rReplace them?" (lines separated by '\r').
std::string OverwriteQuestion(const std::vector<std::string> &existing);

} // namespace tw
