// SPDX-License-Identifier: GPL-3.0-or-later
// Running outside tools and the file-in-use test.
//
// A tool is started as an argument vector (no shell ever sees it), in a process group of its
// own, with the private scratch folder in TARNWICK_SCRATCH; nothing of it outlives the program
// (tool_warden.h). The caller waits in a local event
// loop, so the window's timers keep ticking and its windows repaint while the tool works.
// When the wait ends, nothing the tool started may stay behind: a tool whose wait was abandoned
// (the application is quitting) is asked to stop, and its whole process group is killed after a
// short grace; members of the group that outlive a tool that ended are ended the same way.
#include "platform/linux_platform.h"
#include "platform/stop_request.h"
#include "platform/tool_warden.h"

#include "base/case_blind.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// True when a process other than a zombie is still in the process group.
bool groupHasLiveMembers(pid_t pgid)
{
    // Usually the group is empty once the tool has been reaped: no need to look further.
    if (::kill(-pgid, 0) != 0 && errno == ESRCH)
        return false;
    DIR *d = ::opendir("/proc");
    if (!d)
        return ::kill(-pgid, 0) == 0;
    bool live = false;
    while (dirent *e = ::readdir(d)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(f, stat);
        // pid (comm) state ppid pgrp ...: comm may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
            continue;
        if (pgrp == pgid && state != 'Z' && state != 'X') {
            live = true;
            break;
        }
    }
    ::closedir(d);
    return live;
}

// Ends every process of the tool's group: a stop request (SIGTERM), up to `graceMs` for them to
// go, then SIGKILL. `leader` is the tool itself while it still runs (QProcess reaps it).
void endProcessGroup(pid_t pgid, QProcess *leader, int graceMs)
{
    if (pgid <= 0)
        return;
    auto leaderRuns = [&] { return leader && leader->state() != QProcess::NotRunning; };
    if (!leaderRuns() && !groupHasLiveMembers(pgid))
        return;
    ::kill(-pgid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < graceMs) {
        if (leaderRuns())
            leader->waitForFinished(20);
        else if (groupHasLiveMembers(pgid))
            ::usleep(20000);
        else
            return;
    }
    ::kill(-pgid, SIGKILL);
    if (leaderRuns())
        leader->waitForFinished(5000);
}

// The tool's program, arguments, environment and folder, in a process group of its own, with
// nothing on its standard input.
void prepareProcess(QProcess &proc, const Command &cmd, const std::string &scratch, int toolLifeline)
{
    proc.setProgram(QString::fromStdString(cmd.program));
    QStringList args;
    for (const auto &a : cmd.args)
        args << QString::fromStdString(a);
    proc.setArguments(args);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!scratch.empty())
        env.insert(QStringLiteral("TARNWICK_SCRATCH"), QString::fromStdString(scratch));
    proc.setProcessEnvironment(env);
    if (!cmd.workingFolder.empty())
        proc.setWorkingDirectory(QString::fromStdString(cmd.workingFolder));

    // Its own process group, so a stop can reach the tool and everything it started; and a
    // parent-death signal and a warden, so that nothing of it outlives the program.
    const pid_t program = ::getpid();
    const int lifeline = toolLifeline;
    proc.setChildProcessModifier([program, lifeline] { PrepareToolProcess(program, lifeline); });
    proc.setStandardInputFile(QProcess::nullDevice());
    // What a tool says on standard error (its complaints) reaches our own standard error.
    // (Unless the caller asked to read them with the output.)
    proc.setProcessChannelMode(cmd.errorsToOutput ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
}

// Cuts a tool's standard output into lines for the caller's callback, and keeps the last
// non-blank ones for the outcome.
class OutputLines {
public:
    OutputLines(const std::function<void(const std::string &)> &onLine, std::vector<std::string> &lastLines)
        : onLine_(onLine), lastLines_(lastLines)
    {}

    // Passes on every whole line read so far; with `flushAll`, also what follows the last newline.
    void deliver(QProcess &proc, bool flushAll)
    {
        pending_ += proc.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            pass(line.toStdString());
        }
        if (flushAll && !pending_.isEmpty()) {
            pass(pending_.toStdString());
            pending_.clear();
        }
    }

private:
    void pass(const std::string &line)
    {
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            lastLines_.push_back(line);
            if (lastLines_.size() > kKeptLastLines)
                lastLines_.erase(lastLines_.begin());
        }
        onLine_(line);
    }

    const std::function<void(const std::string &)> &onLine_;
    std::vector<std::string> &lastLines_;
    QByteArray pending_;
};

// Starts the tool and waits until it ends or a stop is asked for: in a local event loop when
// there is an application (its timers and windows go on), else by polling. Returns the tool's
// process group (0 when it did not start).
pid_t startAndWait(QProcess &proc, ToolLifeline &lifeline)
{
    QEventLoop loop;
    bool done = false;
    auto finish = [&] {
        done = true;
        loop.quit();
    };
    QObject::connect(&proc, &QProcess::finished, &loop, finish);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish();
    });
    // A stop request ends the wait.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (StopRequested())
            loop.quit();
    });

    proc.start();
    lifeline.started();
    // The child makes itself a group leader before it runs the tool; doing it here as well
    // closes the window in which a stop could miss the group.
    const pid_t pgid = proc.state() != QProcess::NotRunning ? static_cast<pid_t>(proc.processId()) : 0;
    if (pgid > 0)
        ::setpgid(pgid, pgid);
    if (QCoreApplication::instance()) {
        stopWatch.start(50);
        if (!done && !StopRequested())
            loop.exec();
    } else {
        while (!proc.waitForFinished(50) && proc.state() != QProcess::NotRunning && !StopRequested()) {
        }
    }
    return pgid;
}

} // namespace

CommandOutcome LinuxPlatform::runCommand(const Command &cmd,
                                         const std::function<void(const std::string &)> &onOutputLine)
{
    CommandOutcome outcome;
    const std::string tool = std::filesystem::path(cmd.program).filename().string();
    // A program that is missing or may not be run: say so, rather than leave the caller to
    // guess from the missing output.
    if (::access(cmd.program.c_str(), X_OK) != 0) {
        outcome.started = false;
        outcome.startError = "could not start " + tool + ": " + std::strerror(errno);
        return outcome;
    }
    OutputLines lines(onOutputLine, outcome.lastLines);
    ToolLifeline lifeline; // declared before the process: it stays open until the tool is reaped
    QProcess proc;
    prepareProcess(proc, cmd, scratchFolder(), lifeline.wardenEnd());

    const bool toFile = !cmd.stdoutFile.empty();
    const bool toCallback = !toFile && static_cast<bool>(onOutputLine);
    if (toFile)
        proc.setStandardOutputFile(QString::fromStdString(pathCaseBlind(cmd.stdoutFile)), QIODevice::Truncate);
    else if (!toCallback)
        proc.setStandardOutputFile(QProcess::nullDevice());
    if (toCallback)
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, &proc, [&] { lines.deliver(proc, false); });

    // A stop request ends the wait: the tool and everything it started are ended below. None
    // starts once a stop was asked for.
    if (StopRequested()) {
        outcome.started = false;
        outcome.startError = tool + " was not started: the run was asked to stop";
        return outcome;
    }
    const pid_t pgid = startAndWait(proc, lifeline);
    if (proc.state() != QProcess::NotRunning) {
        // The wait was abandoned (a stop, or the application quits): the tool and all it
        // started go.
        endProcessGroup(pgid, &proc, 3000);
    } else {
        // The tool ended; whatever it left running in its group goes too.
        endProcessGroup(pgid, nullptr, 500);
    }
    if (toCallback)
        lines.deliver(proc, true);
    if (proc.error() == QProcess::FailedToStart) {
        outcome.started = false;
        outcome.startError = "could not start " + tool + ": " + proc.errorString().toStdString();
    } else if (proc.exitStatus() == QProcess::CrashExit) {
        // Qt keeps the number of the signal that ended the process as its exit code.
        outcome.signal = proc.exitCode() > 0 ? proc.exitCode() : SIGKILL;
    } else {
        outcome.exitStatus = proc.exitCode();
    }
    return outcome;
}

std::string LinuxPlatform::fileInUse(const std::string &path)
{
    const std::string real = pathCaseBlind(path);
    struct stat st {};
    // Only a file counts: a folder of that name is no file at all.
    if (path.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "No File";
    // Our encoder holds an exclusive lock on a file for as long as it writes it; a shared lock
    // that cannot be had means the writer is still at work.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "True";
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free ? "False" : "True";
}

} // namespace tw
