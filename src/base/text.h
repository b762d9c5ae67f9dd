// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers every part of the program uses: blanks trimmed, ASCII letter case ignored.
#pragma once
#include <string>

namespace tw {

// Text with leading and trailing blanks (spaces) removed.
std::string trimBlanks(const std::string &s);

// The text with ASCII letters in upper / lower case; other bytes unchanged.
std::string toUpperAscii(std::string s);
std::string toLowerAscii(std::string s);

// True when both texts are equal with ASCII letter case ignored.
bool equalsCaseBlind(const std::string &a, const std::string &b);

// True when `text` ends with `suffix`, ASCII letter case ignored.
bool endsWithCaseBlind(const std::string &text, const std::string &suffix);

} // namespace tw
