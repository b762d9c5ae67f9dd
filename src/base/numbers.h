// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the program's files and texts hold them: half-to-even rounding, whole numbers.
#pragma once
#include <optional>
#include <string>

namespace tw {

// num / den rounded to a whole number, a half going to the even neighbour (den > 0).
long long divRoundHalfEven(long long num, long long den);

// Rounds to the nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);
// Rounds to `decimals` places, a half going to the even neighbour. The value is taken as the
// decimal text it came from: 0.125 rounds to 0.12 although its double lies just below.
double RoundHalfEven(double x, int decimals);

// A whole number written with digits only (blanks around it trimmed, at most 12 digits), or none.
std::optional<long long> wholeNumber(const std::string &text);

} // namespace tw
