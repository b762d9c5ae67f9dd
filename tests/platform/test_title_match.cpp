// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard rules of the window search.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct Case {
    const char *pattern;
    const char *title;
    bool match;
};

TEST(MatchTitlePattern, Table)
{
    const Case cases[] = {
        {"TMPGEnc", "TMPGEnc", true},
        {"TMPGEnc", "tmpgenc", true}, // letter case ignored
        {"tmpgenc", "TMPGENC", true},
        {"TMPGEnc", "TMPGEnc - job 1", false}, // the whole title must match
        {"TMPGEnc", "My TMPGEnc", false},
        {"TMPGEnc", " TMPGEnc ", false},   // blanks count without a trailing '*'
        {"TMPGEnc*", "  TMPGEnc  ", true}, // ... and are trimmed with one
        {"TMPGEnc*", "TMPGEnc - job 1", true},
        {"*Enc", "TMPGEnc", true},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"T?PGEnc", "TMPGEnc", true},
        {"T?PGEnc", "TPGEnc", false},
        {"Tarnwick v#.##?", "Tarnwick v1.14d", true},
        {"Tarnwick v#.##?", "Tarnwick vX.14d", false},
        {"[ABC]x", "bX", true},
        {"[ABC]x", "dx", false},
        {"[!ABC]x", "dx", true},
        {"[!ABC]x", "ax", false},
        {"[a-f]1", "E1", true},
        {"[a-f]1", "g1", false},
        {"[!0-9]", "5", false},
        {"[-x]", "-", true},  // '-' first in a list is itself
        {"a[]b", "ab", true}, // an empty list is a zero-length piece
        {"[[]x", "[x", true},
        {"a]", "a]", true},
        {"[abc", "[abc", false}, // an unclosed list matches nothing
        {"[z-a]", "m", false},   // a descending range matches nothing
        {"*a*b*c*", "xaybzc", true},
        {"*a*b*c", "xaybzcq", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tw::matchTitlePattern(c.pattern, c.title), c.match)
            << "pattern '" << c.pattern << "' title '" << c.title << "'";
}

} // namespace
