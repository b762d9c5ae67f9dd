// SPDX-License-Identifier: GPL-3.0-or-later
// Which subtitles a run burns in: none, the forced units of one stream ("Forced only"), or every
// unit of a stream chosen by its number in the chain's table of subpicture streams. vStrip's rip
// (-s), dvd2avi (-sub=) and the program take the same words.
#pragma once
#include "common/d2v.h"

#include <string>
#include <vector>

namespace tw::d2v {

struct SubtitleChoice {
    enum class Kind { None, Forced, Stream } kind = Kind::None;
    int stream = 0; // Stream: the number in the chain's table, 0..31

    bool operator==(const SubtitleChoice &) const = default;
};

// "none", "forced" or a stream's number 0..31; false for anything else.
bool parseSubtitleChoice(const std::string &text, SubtitleChoice &choice);

// The words parseSubtitleChoice reads.
std::string subtitleChoiceText(const SubtitleChoice &choice);

// The stream "Forced only" burns: the first stream in `audioLanguage` that has forced units,
// else the stream with the most forced units (the first of equals); -1 (an index into
// `streams`) when no stream has any.
int forcedOnlyStream(const std::vector<SubpictureStream> &streams, const std::string &audioLanguage);

// Records `choice` in `s` and picks the units to burn from `all` (every unit found, in stream
// order): every unit of the chosen stream, or the forced units of the stream forcedOnlyStream
// picks from s.streams and s.audioLanguage. Returns a line for the run's log when the choice
// comes to nothing (no stream with forced units, a stream without units), else "".
std::string applySubtitleChoice(Subtitles &s, const SubtitleChoice &choice, const std::vector<SubtitleUnit> &all);

} // namespace tw::d2v
