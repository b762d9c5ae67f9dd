// The rip as the run does it: the job's chain, audio track and output folder, and the messages
// of a rip that could not start or failed (returned; the run shows them).
#pragma once
#include <functional>
#include <string>

#include "platform/command.h"
#include "platform/platform.h"
#include "run/conversion_job.h"

namespace tw {

// The five-line rip error message (lines separated by '\r'), naming the product's web address.
std::string RipErrorMessage(Platform &platform);

struct RipResult {
    int result = 0;      // 1 when <name>_1.vob exists afterwards, else 0
    std::string message; // with 0: what the run tells the user ("" for a rip that was asked to stop)
};

// Rips the job's chain with its audio track from the job's disc into its output folder as
// <name>_1.vob, <name>_2.vob, ... 1 when <name>_1.vob exists afterwards, else 0 with a message:
// no disc, a name that is not a plain file name, or the rip error message. The source list exists only while
// vStrip runs.
// `onLine`, when given, receives every line vStrip prints (its progress, and its complaints from
// standard error too); `failureNote`, when given, is asked for a text that follows the rip error
// message after a blank line (the run driver puts the step and vStrip's last words there).
RipResult RipChain(Platform &platform, const ConversionJob &job, const std::string &name,
                   const std::function<void(const std::string &line)> &onLine = {},
                   const std::function<std::string()> &failureNote = {}, CommandOutcome *outcome = nullptr);

} // namespace tw
