// SPDX-License-Identifier: GPL-3.0-or-later
// The subtitle lines of a project file (their layout is described in d2v.h).
#pragma once
#include "common/d2v.h"

#include <string>
#include <vector>

namespace tw::d2v {

// The lines, each ending in a line feed; "" for a project without subtitles.
std::string subtitleLines(const Subtitles &s);

enum class LineRead { NotSubtitles, Read, Bad };

// Reads the words of one line into `s` when it is a subtitle line; Bad (with `why`) when it is
// one but cannot be read. `files` is the number of the project's files.
LineRead readSubtitleLine(const std::vector<std::string> &words, size_t files, Subtitles &s, std::string &why);

} // namespace tw::d2v
