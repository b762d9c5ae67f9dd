#include "platform/command.h"

namespace tw {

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

} // namespace tw
