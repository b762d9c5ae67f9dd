#include "platform/tool_warden.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int kGraceSteps = 60; // 60 x 50 ms: how long the tool has to end after SIGTERM

void sleepMs(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The warden's life: from its fork in the tool's process to the end of the tool or of the group.
[[noreturn]] void wardenMain(pid_t tool, int lifeline)
{
    // Ended with the tool; gone at once when the tool already is.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != tool)
        ::_exit(0);
    // Stop requests to the group are for the tool: the warden stays to see them through.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT})
        ::sigaction(sig, &ignore, nullptr);
    // Nothing of the program's stays open here (its pipes would never see their end), only the
    // lifeline.
    if (lifeline > 0)
        ::close_range(0, static_cast<unsigned>(lifeline) - 1, 0);
    ::close_range(static_cast<unsigned>(lifeline) + 1, ~0U, 0);

    // Nothing is ever written: the poll returns when the program's end closes the pipe.
    pollfd p{lifeline, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    // The program is gone and the tool still runs: the group is asked to stop, and what has
    // not ended when the tool has (or after the grace) is killed.
    ::prctl(PR_SET_PDEATHSIG, 0);
    ::kill(-tool, SIGTERM);
    for (int i = 0; i < kGraceSteps && ::getppid() == tool; ++i)
        sleepMs(50);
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
    // _Fork: no fork handlers, no locks taken (the program had other threads at the fork).
    if (::_Fork() == 0)
        wardenMain(tool, lifeline);
    // The tool (also when no warden could be started) goes on to its exec; its copy of the
    // lifeline closes there.
}

} // namespace tw
