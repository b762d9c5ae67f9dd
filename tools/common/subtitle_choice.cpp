// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/subtitle_choice.h"

#include <cstdio>

namespace tw::d2v {

// Accepts only the two words or one or two decimal digits, and checks the digits before std::stoi
// so that it cannot throw; "07" gives stream 7 and "45" fails the bound. On false `choice` is left
// as it was.
bool parseSubtitleChoice(const std::string &text, SubtitleChoice &choice)
{
    if (text == "none") {
        choice = {SubtitleChoice::Kind::None, 0};
        return true;
    }
    if (text == "forced") {
        choice = {SubtitleChoice::Kind::Forced, 0};
        return true;
    }
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(text);
    if (n > 31)
        return false;
    choice = {SubtitleChoice::Kind::Stream, n};
    return true;
}

// A Stream choice falls out of the switch and is written as its plain number, so stream 7 reads
// "7" (not "07"), which parseSubtitleChoice reads back as the same choice.
std::string subtitleChoiceText(const SubtitleChoice &choice)
{
    switch (choice.kind) {
    case SubtitleChoice::Kind::None:
        return "none";
    case SubtitleChoice::Kind::Forced:
        return "forced";
    case SubtitleChoice::Kind::Stream:
        break;
    }
    return std::to_string(choice.stream);
}

// A stream in the audio's language with forced units returns at once, even when an earlier stream
// has more. An empty audio language or "--" never matches. Otherwise the strict > keeps the first
// of equals: forced counts {0, 5, 5, 2} give index 1.
int forcedOnlyStream(const std::vector<SubpictureStream> &streams, const std::string &audioLanguage)
{
    int most = -1;
    for (size_t i = 0; i < streams.size(); ++i) {
        const SubpictureStream &s = streams[i];
        if (s.forced > 0 && !audioLanguage.empty() && audioLanguage != "--" && s.language == audioLanguage)
            return int(i);
        if (s.forced > 0 && (most < 0 || s.forced > streams[size_t(most)].forced))
            most = int(i);
    }
    return most;
}

namespace {

// Two upper-case hex digits, e.g. 35 gives "0x23".
std::string idText(int id)
{
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", id);
    return b;
}

} // namespace

std::string applySubtitleChoice(Subtitles &s, const SubtitleChoice &choice, const std::vector<SubtitleUnit> &all)
{
    // The choice, burnId and units are reset first, so a None choice, or one that comes to
    // nothing, leaves nothing to burn.
    s.choice = subtitleChoiceText(choice);
    s.burnId = 0;
    s.units.clear();
    bool forcedOnly = false;
    switch (choice.kind) {
    case SubtitleChoice::Kind::None:
        return "";
    case SubtitleChoice::Kind::Forced: {
        const int k = forcedOnlyStream(s.streams, s.audioLanguage);
        if (k < 0)
            return "no subtitle stream has forced units: no subtitles are burned in";
        s.burnId = s.streams[size_t(k)].id;
        forcedOnly = true;
        break;
    }
    case SubtitleChoice::Kind::Stream: {
        const SubpictureStream *found = nullptr;
        // By its number in the chain's table; a stream the table does not know by its id.
        for (const auto &st : s.streams)
            if (st.index == choice.stream || (!found && st.index < 0 && st.id == 0x20 + choice.stream))
                found = &st;
        // A stream whose table number equals the choice always wins, since it is assigned last. An
        // unnumbered stream (index -1) matches by id 0x20 + number only while nothing is found:
        // choice 3 takes index 3, or else an unnumbered id 0x23.
        if (!found)
            return "the chain has no subtitle stream " + std::to_string(choice.stream) + ": no subtitles are burned in";
        s.burnId = found->id;
        break;
    }
    }
    // Units keep the order of `all`; with forcedOnly set, only those flagged forced are kept.
    for (const SubtitleUnit &u : all)
        if (u.id == s.burnId && (u.forced || !forcedOnly))
            s.units.push_back(u);
    if (s.units.empty()) {
        const int id = s.burnId;
        // burnId goes back to 0 so that the written Subtitles line reads "none", while s.choice
        // still records what was asked.
        s.burnId = 0;
        return "subtitle stream " + idText(id) + " has no units in the VOB files: no subtitles are burned in";
    }
    return "";
}

} // namespace tw::d2v
