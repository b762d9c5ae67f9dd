#include "platform/command.h"

namespace tw {

std::string Command::text() const
{
    std::string t = program;
    for (const auto &a : args) {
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
