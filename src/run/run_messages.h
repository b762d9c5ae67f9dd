// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a conversion run: its refusals, its completion messages, the message of a step
// that stopped it, and the progress lines of its tools.
#pragma once
#include "run/conversion_job.h"
#include "run/run_progress.h"
#include <string>
#include <vector>

namespace tw {

class Platform;

inline constexpr const char *kNoChainMessage = "There is no Program Chain Selected";
inline constexpr const char *kNoAudioMessage =
    "There is no audio track with this program chain or no audio track has been selected";
inline constexpr const char *kXmlTemplateError = "There was an error creating the XML Template for VCDImager";
inline constexpr const char *kNoDvdDiscMessage = "Could Not Find A DVD Disc";
// The label of a "DVD" run's disc image step (the window's step 6 label shows it then).
inline constexpr const char *kDvdImageCaption = "Step 6: Creating the DVD Image File";
// The caption of Label9 at rest; a tool's percent is shown after it while the tool runs.
inline constexpr const char *kProgressCaption = "Progress";
// The name of each step as its label shows it ("Step 2: Frame Serving with DVD2AVI"); the "DVD"
// authoring, which has no label, is "The DVD authoring".
const char *RunStepCaption(RunStepKind step);

// The five-line rip error message (lines separated by '\r'), naming the product's web address.
std::string RipErrorMessage(Platform &platform);

// "Process Complete, Your new <kind> located in <W>/<note>" for the output type; lines separated
// by '\r'.
std::string CompletionMessage(OutputType outputType, const std::string &workFolder);

// The completion message of a "DVD" run that authored a DVD-Video folder: where it is, whether
// the film was re-encoded (at `reencodedKbits` kbit/s; 0: it fitted as it was) and how to burn it,
// from its disc image when `image` names one.
std::string DvdCompletionMessage(const std::string &videoTsFolder, long long reencodedKbits = 0,
                                 const std::string &image = "");

// The message of a step that stopped the run: the step, what is wrong, and the tool's last
// lines (or that it printed nothing).
std::string StepFailureMessage(const std::string &step, const std::string &tool, const std::string &problem,
                               const std::vector<std::string> &lastWords);

// "Conversion stopped" and what stays: the files the run wrote that were kept, or that none was.
std::string StoppedMessage(const std::vector<std::string> &kept);

// The percent of a progress line: our tools' "progress: 42%", vcdxbuild's "#scan[...]: a/b ( 42%)"
// and "#write[...]: ..."; -1 for any other line.
int ProgressPercent(const std::string &line);

} // namespace tw
