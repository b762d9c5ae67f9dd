// The files a run will write under their final names, worked out from the job before anything
// runs, so that no earlier result is replaced by surprise: MPEG files, disc images (.bin and
// .cue), the info file of a rip, and the VOB pieces and project of "Only Rip Vob's".
// (Intermediate files are the run's own and are not asked about.)
#pragma once
#include <string>
#include <vector>

#include "run/conversion_job.h"

namespace tw {

// Full paths, in the order the run writes them.
std::vector<std::string> FinalOutputs(const ConversionJob &job);

// Those of FinalOutputs that exist now (found without regard to letter case), as they are
// spelled on disk.
std::vector<std::string> ExistingFinalOutputs(const ConversionJob &job);

// "These files exist:\r    <path>\r...\rReplace them?" (lines separated by '\r').
std::string OverwriteQuestion(const std::vector<std::string> &existing);

} // namespace tw
