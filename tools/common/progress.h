// SPDX-License-Identifier: GPL-3.0-or-later
// The one machine-readable progress line every tool prints on standard output:
//   progress: 42%
// The program's runner reads these to show a percent and an estimate of the time left.
#pragma once
#include <cstdio>

namespace tw {

class Progress {
public:
    // Prints a line only when the whole percent changes.
    void report(double fraction)
    {
        int pct = fraction <= 0 ? 0 : fraction >= 1 ? 100 : int(fraction * 100);
        if (pct == last_)
            return;
        last_ = pct;
        std::printf("progress: %d%%\n", pct);
        std::fflush(stdout);
    }

private:
    int last_ = -1;
};

} // namespace tw
