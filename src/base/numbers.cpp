// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/numbers.h"

#include <cmath>

#include "base/text.h"

namespace tw {

// Requires den > 0. The rounding looks only at the remainder after floor division: 7/2 gives q 3
// and r 1, a tie with odd q, so 4; 5/2 gives q 2 and r 1, a tie with even q, so 2.
long long divRoundHalfEven(long long num, long long den)
{
    long long q = num / den, r = num % den;
    // C++ division truncates toward zero, so a negative num leaves a negative remainder. Moving to
    // floor division keeps r in [0, den), and one tie test then serves both signs: -7/2 goes from
    // q -3, r -1 to q -4, r 1, a tie with even q, so -4.
    if (r < 0) { // floor division
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

double RoundHalfEven(double x)
{
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5)
        return f + 1;
    if (d < 0.5)
        return f;
    // On an exact half the even one of floor and floor + 1 is kept. For -2.5 the floor is -3 and
    // fmod(-3, 2) is -1, so the result is -2.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

double RoundHalfEven(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Work on the decimal text's value: 0.125 * 100 must be the tie 12.5, not 12.4999...
    double scaled = x * scale;
    // The scaled value is snapped to the nearest millionth only when it lies within 1e-7 of it. A
    // product that misses a tie by rounding noise then counts as the tie; values further off are
    // rounded as they are.
    const double nearest = std::round(scaled * 1e6) / 1e6;
    if (std::fabs(nearest - scaled) < 1e-7)
        scaled = nearest;
    return RoundHalfEven(scaled) / scale;
}

std::optional<long long> wholeNumber(const std::string &text)
{
    const std::string t = trimBlanks(text);
    // Twelve digits at most keep n below 10^12, far inside long long. A sign, a decimal point or
    // an inner blank is refused: "-5" and "1 2" give none.
    if (t.empty() || t.size() > 12)
        return std::nullopt;
    long long n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace tw
