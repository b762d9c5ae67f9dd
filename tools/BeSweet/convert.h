// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion itself: demultiplex the chosen audio stream, decode it, place it on the video's
// time line (silence in gaps), downmix and resample, then write WAV (optionally normalised in a
// second pass) or encode AC3.
#pragma once
#include "options.h"

#include <string>
#include <vector>

namespace besweet {

// Runs the conversion of `files` (see resolveInputFiles) into `outputPath` (written in place; the
// caller renames it). Returns 0 on success; otherwise prints nothing and returns 1 with `error`.
int convert(const Options &opt, const std::vector<std::string> &files, const std::string &outputPath,
            std::string &error);

} // namespace besweet
