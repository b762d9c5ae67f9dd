// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/choices.h"

namespace tw {

// Joins texts for a message: ["a"] gives "a", ["a","b"] gives "a or b", ["a","b","c"] gives "a, b
// or c", and an empty list gives "".
std::string ChoicesText(const std::vector<std::string> &texts)
{
    std::string s;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Every text but the first gets a separator before it, and only the last one gets " or ".
        if (i)
            s += i + 1 == texts.size() ? " or " : ", ";
        s += texts[i];
    }
    return s;
}

} // namespace tw
