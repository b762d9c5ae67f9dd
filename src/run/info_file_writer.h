// SPDX-License-Identifier: GPL-3.0-or-later
// The info file a rip leaves beside its VOB files (<stem>_1.twk): five lines, CR LF after each,
// holding the job's chain entry, video format, aspect ratio, audio track entry and file name
// (app/info_file.h reads it back into the window).
#pragma once
#include <string>

#include "run/conversion_job.h"

namespace tw {

// The file's bytes for the job.
std::string InfoFileText(const ConversionJob &job);

// Writes <folder>/<stem>_1.twk anew (an existing file whose name differs only in letter case is
// replaced). False, with the reason in `error`, when the stem is not a plain file name or the
// file cannot be written.
bool WriteInfoFile(const ConversionJob &job, const std::string &folder, const std::string &stem, std::string &error);

} // namespace tw
