// SPDX-License-Identifier: GPL-3.0-or-later
// A command for an outside tool: the program, its arguments, and where its standard output
// goes. It is executed as an argument vector, never through a shell; text() is the readable
// one-line form that logs and tests compare.
#pragma once
#include <string>
#include <vector>

namespace tw {

struct Command {
    std::string program;           // full path of the program
    std::vector<std::string> args; // each reaches the program as one argument, as it stands
    std::string stdoutFile;        // when not empty: standard output is written to this file
    std::string workingFolder;     // when not empty: the program starts there
    bool hidden = false;           // a console-less helper run (the scans' output capture)
    // When true, what the program says on standard error goes where its standard output goes
    // (the line callback or the stdoutFile), so a caller can keep a tool's own last words.
    bool errorsToOutput = false;
    // How text() shows the arguments where a tool's documented command line quotes them but the
    // program must receive them bare (vcdxbuild's '...' around its paths): one text per
    // argument. Used only when it has exactly as many entries as args.
    std::vector<std::string> shownArgs;

    // "program arg1 arg2 ... [>stdoutFile]", arguments (or shownArgs) joined by single blanks.
    std::string text() const;
};

// How a command ended.
struct CommandOutcome {
    bool started = true;                // false: the program could not be started at all
    std::string startError;             // then: "could not start <tool>: <reason>"
    int exitStatus = 0;                 // the exit status of a program that ended by itself
    int signal = 0;                     // the signal that ended it, or 0
    std::vector<std::string> lastLines; // the last lines it printed (to the line callback)

    // Started, not ended by a signal, exit status 0.
    bool succeeded() const { return started && signal == 0 && exitStatus == 0; }
    // What went wrong, for a message: the start error, "<tool> was ended by signal 9 (Killed)."
    // or "<tool> ended with exit status 1."; "" when it succeeded.
    std::string problem(const std::string &tool) const;
};

// How many of a tool's last lines an outcome keeps.
inline constexpr size_t kKeptLastLines = 8;

} // namespace tw
