// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion job of `tarnwick-cli convert`: its options read into typed values over what the
// input offers (a disc's scan, or an info file's five lines). Each choice left out takes what the
// window would show after that scan or info file.
#pragma once
#include <string>
#include <vector>

#include "cli/convert_options.h"
#include "platform/platform.h"
#include "run/conversion_job.h"

namespace tw::cli {

// What the input offers before the options choose.
struct ConvertInput {
    DiscScan scan;                      // a disc's scan (found() false for an info file)
    std::string infoFile;               // the info file, or ""
    std::vector<std::string> infoLines; // its five lines (chain, format, aspect, audio, name)
    std::string folder;                 // the output folder without --folder: the current folder,
                                        // or the folder of the info file
};

struct CliJob {
    JobBuild build;         // the job, or the run's refusal (exit status 1)
    std::string usageError; // a --chain or --audio that is none of its list (exit status 2)
};

// The job of the options over the input. The chosen chain of a disc is described first when
// the scan has not described it (vStrip runs then).
CliJob BuildCliJob(Platform &platform, const ConvertOptions &options, ConvertInput &input);

} // namespace tw::cli
