// SPDX-License-Identifier: GPL-3.0-or-later
// No tool outlives the program. A tool is started in a process group of its own; between fork
// and exec its process asks for SIGTERM when the program ends (PR_SET_PDEATHSIG), and leaves
// behind a warden: a small process of the same group (forked twice, so it is no child of the
// tool) that waits for the program or the tool to end. Should the program end first, it asks the
// whole group to stop (SIGTERM) and, once the tool has ended or after a grace of three seconds,
// kills what is left of the group (SIGKILL). The warden learns of the program's end from a pipe
// whose writing end only the program holds (the "lifeline"), and of the tool's from a pidfd, so
// a process id used again can never mislead it; it ends, without a word, with the tool.
#pragma once
#include <sys/types.h>

namespace tw {

// The lifeline of one tool: a pipe whose writing end the program keeps open while the tool runs.
class ToolLifeline {
public:
    ToolLifeline();
    ~ToolLifeline();
    ToolLifeline(const ToolLifeline &) = delete;
    ToolLifeline &operator=(const ToolLifeline &) = delete;

    // The reading end for the warden (-1 when no pipe could be made: the tool then runs
    // without a warden).
    int wardenEnd() const { return read_; }
    // Closes the program's copy of the reading end, once the tool has been started.
    void started();

private:
    int read_ = -1, write_ = -1;
};

// Runs in the tool's process between fork and exec (async-signal-safe calls only): makes it the
// leader of a process group of its own, sets its parent-death signal, ends it at once when the
// program (`programPid`, read before the fork) is already gone, and starts the warden that
// watches `lifeline`.
void PrepareToolProcess(pid_t programPid, int lifeline);

} // namespace tw
