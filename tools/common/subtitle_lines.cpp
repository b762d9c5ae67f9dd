// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/subtitle_lines.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tw::d2v {

namespace {

std::string hexId(int id)
{
    char b[8];
    // The mask keeps any int to two hex digits, so the text always fits in `b`.
    std::snprintf(b, sizeof b, "0x%02X", id & 0xFF);
    return b;
}

bool parseNumber(const std::string &s, int64_t &v)
{
    // Only an optional leading minus and digits are accepted, so "1-2" and "-" fail. At most 18
    // characters keeps strtoll below the int64 limit; "-1" gives -1 and "007" gives 7.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("-0123456789") != std::string::npos ||
        s.find('-', 1) != std::string::npos || s == "-")
        return false;
    v = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

bool parseSubpictureId(const std::string &s, int &id)
{
    // Exactly "0x" or "0X" and two hex digits in the range 0x20..0x3F: "0x2a" gives 42. The *end
    // test rejects "0x2g".
    if (s.size() != 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    char *end = nullptr;
    const long v = std::strtol(s.c_str() + 2, &end, 16);
    if (!end || *end || v < 0x20 || v > 0x3F)
        return false;
    id = int(v);
    return true;
}

// "key=value" with the given key; the value in `value`.
bool keyValue(const std::string &word, const char *key, std::string &value)
{
    const std::string k = std::string(key) + "=";
    // rfind at position 0 is a prefix test; "lang=" gives an empty value.
    if (word.rfind(k, 0) != 0)
        return false;
    value = word.substr(k.size());
    return true;
}

bool plainLanguage(const std::string &s)
{
    // One to eight lower-case letters or hyphens, so the unknown-language mark "--" passes.
    return !s.empty() && s.size() <= 8 && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string::npos;
}

bool readPalette(const std::vector<std::string> &w, Subtitles &s)
{
    // The word "Palette" and sixteen six-digit hex colours. The palette is cleared first, so a
    // later Palette line replaces an earlier one.
    if (w.size() != 17)
        return false;
    s.palette.clear();
    for (size_t i = 1; i < w.size(); ++i) {
        char *end = nullptr;
        if (w[i].size() != 6)
            return false;
        const unsigned long v = std::strtoul(w[i].c_str(), &end, 16);
        if (!end || *end)
            return false;
        s.palette.push_back(uint32_t(v));
    }
    return true;
}

bool readStream(const std::vector<std::string> &w, Subtitles &s)
{
    SubpictureStream st;
    int64_t index = 0;
    // The index runs from -1 to 31; -1 is the unnumbered stream that applySubtitleChoice matches
    // by id.
    if (w.size() < 3 || !parseNumber(w[1], index) || index < -1 || index > 31 || !parseSubpictureId(w[2], st.id))
        return false;
    st.index = int(index);
    // The language is "--" unless a lang= word gives one. Keys may come in any order, and a
    // repeated key overwrites the earlier value.
    st.language = "--";
    for (size_t i = 3; i < w.size(); ++i) {
        std::string v;
        int64_t n = 0;
        if (keyValue(w[i], "lang", v)) {
            if (!plainLanguage(v))
                return false;
            st.language = v;
        } else if (keyValue(w[i], "units", v)) {
            // The one-million cap keeps the int cast exact.
            if (!parseNumber(v, n) || n < 0 || n > 1000000)
                return false;
            st.units = int(n);
        } else if (keyValue(w[i], "forced", v)) {
            if (!parseNumber(v, n) || n < 0 || n > 1000000)
                return false;
            st.forced = int(n);
        } // other keys: from a later version, passed over
    }
    s.streams.push_back(st);
    return true;
}

bool readAudioLanguage(const std::vector<std::string> &w, Subtitles &s)
{
    if (w.size() < 2 || !plainLanguage(w[1]))
        return false;
    s.audioLanguage = w[1];
    return true;
}

bool readChoice(const std::vector<std::string> &w, Subtitles &s)
{
    if (w.size() < 3)
        return false;
    s.choice = w[1];
    s.burnId = 0;
    // The choice word is stored unchecked. burnId stays 0 for "none", and a Subtitles line that
    // precedes a failed id parse still returns false.
    return w[2] == "none" || parseSubpictureId(w[2], s.burnId);
}

bool readUnit(const std::vector<std::string> &w, size_t files, Subtitles &s)
{
    SubtitleUnit u;
    int64_t file = 0, offset = 0, start = 0, end = 0;
    // The file must index one of the project's `files` files, and end must not be before start.
    // The flag is "f" for forced or "-" otherwise, e.g. "Unit 0x20 0 4096 100 160 f".
    if (w.size() < 7 || !parseSubpictureId(w[1], u.id) || !parseNumber(w[2], file) || file < 0 ||
        size_t(file) >= files || !parseNumber(w[3], offset) || offset < 0 || !parseNumber(w[4], start) || start < 0 ||
        !parseNumber(w[5], end) || end < start || (w[6] != "f" && w[6] != "-"))
        return false;
    u.file = int(file);
    u.offset = uint64_t(offset);
    u.startField = start;
    u.endField = end;
    u.forced = w[6] == "f";
    s.units.push_back(u);
    return true;
}

} // namespace

// The order is palette, streams, audio language, choice, then units. An empty stream language is
// written as "--" so that readStream's plainLanguage accepts it on reading.
std::string subtitleLines(const Subtitles &s)
{
    std::ostringstream out;
    if (!s.palette.empty()) {
        out << "Palette";
        for (uint32_t c : s.palette) {
            char b[8];
            std::snprintf(b, sizeof b, "%06x", unsigned(c & 0xFFFFFF));
            out << ' ' << b;
        }
        out << '\n';
    }
    for (const auto &st : s.streams)
        out << "Subpicture " << st.index << ' ' << hexId(st.id)
            << " lang=" << (st.language.empty() ? "--" : st.language) << " units=" << st.units
            << " forced=" << st.forced << '\n';
    if (!s.audioLanguage.empty())
        out << "AudioLanguage " << s.audioLanguage << '\n';
    if (!s.choice.empty())
        out << "Subtitles " << s.choice << ' ' << (s.burnId ? hexId(s.burnId) : "none") << '\n';
    for (const auto &u : s.units)
        out << "Unit " << hexId(u.id) << ' ' << u.file << ' ' << u.offset << ' ' << u.startField << ' ' << u.endField
            << ' ' << (u.forced ? 'f' : '-') << '\n';
    return out.str();
}

LineRead readSubtitleLine(const std::vector<std::string> &w, size_t files, Subtitles &s, std::string &why)
{
    // The first word picks the reader. An unknown word is NotSubtitles, so the caller can handle
    // its own lines. The readers append to `s`, so streams and units build up line by line in file
    // order.
    if (w.empty())
        return LineRead::NotSubtitles;
    bool ok = true;
    if (w[0] == "Palette")
        ok = readPalette(w, s);
    else if (w[0] == "Subpicture")
        ok = readStream(w, s);
    else if (w[0] == "AudioLanguage")
        ok = readAudioLanguage(w, s);
    else if (w[0] == "Subtitles")
        ok = readChoice(w, s);
    else if (w[0] == "Unit")
        ok = readUnit(w, files, s);
    else
        return LineRead::NotSubtitles;
    if (!ok) {
        // `why` names only the kind of line, e.g. "bad Unit line".
        why = "bad " + w[0] + " line";
        return LineRead::Bad;
    }
    return LineRead::Read;
}

} // namespace tw::d2v
