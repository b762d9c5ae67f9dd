// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

namespace tw {

namespace {

// Only the 26 ASCII letters change; any other byte, including the parts of UTF-8 characters,
// passes through as it is.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string trimBlanks(const std::string &s)
{
    // Only the space character counts as a blank: tabs and line ends stay. "  ab  " gives "ab",
    // and an all-space or empty text gives "".
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string toUpperAscii(std::string s)
{
    for (auto &c : s)
        c = upperAscii(c);
    return s;
}

std::string toLowerAscii(std::string s)
{
    for (auto &c : s)
        c = lowerAscii(c);
    return s;
}

bool equalsCaseBlind(const std::string &a, const std::string &b)
{
    // Unequal lengths can never match byte by byte, so they fail before the loop. Because each
    // byte is compared in lower case, "VIDEO_TS" equals "video_ts".
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool endsWithCaseBlind(const std::string &text, const std::string &suffix)
{
    // The size test runs first so substr is never given a start beyond the text, which would
    // throw. "Riped.D2V" ends with ".d2v", and an empty suffix always matches.
    return text.size() >= suffix.size() && equalsCaseBlind(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace tw
