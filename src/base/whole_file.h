// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: written complete or not at all, read in one piece. Files that other programs
// read (the batch list, the cell times file, the VCDImager descriptions, the info file) are
// written this way.
#pragma once
#include <string>

namespace tw {

// Writes `bytes` to `path` through a temporary file in the same folder that is then renamed
// over the target: readers see the old file or the complete new one, never a part. Returns
// false (and the reason in `error`) when the file could not be written; nothing is left
// behind then.
bool writeWholeFile(const std::string &path, const std::string &bytes, std::string &error);

// Reads a whole file; false when it cannot be opened.
bool readWholeFile(const std::string &path, std::string &bytes);

} // namespace tw
