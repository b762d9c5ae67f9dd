// The choices of a conversion given without the window (the command line's options): each one
// either given or left as the window shows it after the scan or the info file.
#pragma once
#include <optional>
#include <string>

#include "run/conversion_job.h"

namespace tw {

struct JobChoices {
    // Each text as the window would hold it (a chain or audio entry of the lists, "XVCD",
    // "80min 700MB CD-R", "Make Bin/Cue Image", ...).
    std::optional<std::string> chain, audio, format, aspect, quality, encoding, cdType, cdAmount, split, folder, name,
        output;
    bool keepTemp = false; // Delete Temp Files unchecked
};

// The texts of the job: `shown` (the window's texts after the scan, with a chain picked from the
// list already read) with every given choice in its place. The name is taken as the file-name
// check leaves it ("clip.mpg" gives "clip"); the bitrates are worked out again as the window
// does when the encoding type, a CD choice or an output type other than "Only Rip Vob's" is
// picked; shut-down is never asked for.
JobTexts ChosenJobTexts(JobTexts shown, const JobChoices &choices);

} // namespace tw
