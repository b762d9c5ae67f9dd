// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tool_warden.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tw {

namespace {

constexpr int kGraceSteps = 60; // 60 x 50 ms: how long the tool has to end after SIGTERM

// Closes every descriptor but `a` and `b`.
void closeAllBut(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    if (a > 0)
        ::close_range(0, static_cast<unsigned>(a) - 1, 0);
    if (b > a + 1)
        ::close_range(static_cast<unsigned>(a) + 1, static_cast<unsigned>(b) - 1, 0);
    ::close_range(static_cast<unsigned>(b) + 1, ~0U, 0);
}

// The warden's life, from its fork to the end of the tool or of the group: `toolEnd` (a pidfd)
// becomes readable when the tool ends, `lifeline` when the program does.
[[noreturn]] void wardenMain(pid_t tool, int toolEnd, int lifeline)
{
    // Stop requests to the group are for the tool: the warden stays to see them through.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT})
        ::sigaction(sig, &ignore, nullptr);
    // Nothing of the program's stays open here (its pipes would never see their end).
    closeAllBut(toolEnd, lifeline);

    pollfd p[2] = {{toolEnd, POLLIN, 0}, {lifeline, POLLIN, 0}};
    while (::poll(p, 2, -1) < 0 && errno == EINTR) {
    }
    if (!p[1].revents) // the tool has ended and the program runs: it sees to the rest of the group
        ::_exit(0);
    // The program is gone: the group is asked to stop, and what has not ended when the tool has
    // (or after the grace) is killed.
    ::kill(-tool, SIGTERM);
    for (int i = 0; i < kGraceSteps && ::poll(p, 1, 50) == 0; ++i) {
    }
    ::kill(-tool, SIGKILL); // the warden too
    ::_exit(0);
}

} // namespace

ToolLifeline::ToolLifeline()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    write_ = fds[1];
    // Above the standard three, which the tool's process is given anew before its exec.
    read_ = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    ::close(fds[0]);
}

ToolLifeline::~ToolLifeline()
{
    started();
    if (write_ >= 0)
        ::close(write_);
}

void ToolLifeline::started()
{
    if (read_ >= 0)
        ::close(read_);
    read_ = -1;
}

void PrepareToolProcess(pid_t programPid, int lifeline)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program may have ended before the signal was asked for: then nothing sends it.
    if (::getppid() != programPid)
        ::_exit(127);
    if (lifeline < 0)
        return;
    const pid_t tool = ::getpid();
    // The warden learns of the tool's end through a pidfd (without one, there is no warden).
    const int toolEnd = static_cast<int>(::syscall(SYS_pidfd_open, tool, 0));
    if (toolEnd < 0)
        return;
    // Forked twice (_Fork: no fork handlers, no locks taken; the program had other threads), so
    // the warden is nobody's child here: a tool that waits for all its children does not wait
    // for it.
    const pid_t middle = ::_Fork();
    if (middle == 0) {
        if (::_Fork() == 0)
            wardenMain(tool, toolEnd, lifeline);
        ::_exit(0);
    }
    ::close(toolEnd);
    if (middle > 0)
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    // The tool goes on to its exec; its copy of the lifeline closes there.
}

} // namespace tw
