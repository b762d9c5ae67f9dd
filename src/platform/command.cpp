// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command.h"

#include <cstring>

namespace tw {

// Writes the program, then each argument after one space, without quoting. shownArgs replaces args
// only when it has exactly as many items; otherwise the real args are shown.
std::string Command::text() const
{
    std::string t = program;
    const bool shown = !shownArgs.empty() && shownArgs.size() == args.size();
    for (const auto &a : shown ? shownArgs : args) {
        t += ' ';
        t += a;
    }
    if (!stdoutFile.empty()) {
        t += " >";
        t += stdoutFile;
    }
    return t;
}

// Checks in order a failed start, then a signal, then a nonzero exit status. An empty string means
// the command started and ended with status 0.
std::string CommandOutcome::problem(const std::string &tool) const
{
    if (!started)
        return startError;
    if (signal != 0) {
        const char *name = ::strsignal(signal);
        return tool + " was ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "") +
               ".";
    }
    if (exitStatus != 0)
        return tool + " ended with exit status " + std::to_string(exitStatus) + ".";
    return {};
}

} // namespace tw
