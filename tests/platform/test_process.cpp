// SPDX-License-Identifier: GPL-3.0-or-later
// The command runner and the file-in-use test, with real child processes.
#include <QElapsedTimer>
#include <QTimer>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "platform/linux_platform.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The real runner with a known scratch folder.
class ScratchPlatform : public tw::LinuxPlatform {
public:
    explicit ScratchPlatform(std::string s) : scratch(std::move(s)) {}
    // Pins the scratch folder so that a test knows what the child will see in TARNWICK_SCRATCH and
    // can remove the folder afterwards.
    std::string scratchFolder() override { return scratch; }
    std::string scratch;
};

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// With no out file the child's output is not redirected and reaches the line callback instead,
// which the later tests rely on.
tw::Command cmd(std::string program, std::vector<std::string> args, std::string out = {})
{
    tw::Command c;
    c.program = std::move(program);
    c.args = std::move(args);
    c.stdoutFile = std::move(out);
    return c;
}

TEST(RunCommand, WritesFileAndReturnsAfterTheChildEnded)
{
    const auto dir = testenv::freshDir("run-writes");
    ScratchPlatform sp(dir.string());
    tw::Platform &p = sp;
    // The shell waits 0.2 s before writing, so the file holds its line only if runCommand waited
    // for the child to end. The file path arrives as $1, because 'sh' fills $0.
    p.runCommand(cmd("/bin/sh", {"-c", "sleep 0.2; echo done > \"$1\"", "sh", (dir / "made.txt").string()}));
    EXPECT_EQ(slurp(dir / "made.txt"), "done\n");
    fs::remove_all(dir);
}

TEST(RunCommand, TimersTickWhileTheChildRuns)
{
    ScratchPlatform sp("/tmp");
    tw::Platform &p = sp;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    // The 50 ms timer must fire at least 4 times during a 0.6 s child. So runCommand keeps Qt's
    // events flowing while it waits instead of blocking the thread.
    p.runCommand(cmd("/bin/sleep", {"0.6"}));
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_GE(ticks, 4);
}

TEST(RunCommand, StandardOutputGoesToTheFileAndArgumentsArriveWhole)
{
    const auto dir = testenv::freshDir("run-redirect");
    ScratchPlatform sp(dir.string());
    tw::Platform &p = sp;
    // This text holds separators, substitutions, quotes and a glob. If a shell parsed it, a file
    // would be touched or the printed text would change, so printf must get it as one untouched
    // argument.
    const std::string nasty = "a b; touch pwned && echo $(id) `id` > x | y 'q' \"z\" *";
    const auto out = dir / "out file.txt";
    p.runCommand(cmd("/usr/bin/printf", {"[%s]\n", nasty, "second"}, out.string()));
    EXPECT_EQ(slurp(out), "[" + nasty + "]\n[second]\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    // The text form is the readable one-line command.
    EXPECT_EQ(cmd("/usr/bin/printf", {"-x", "y"}, "/s/t.txt").text(), "/usr/bin/printf -x y >/s/t.txt");
    fs::remove_all(dir);
}

TEST(RunCommand, RedirectReplacesAFileOfAnotherLetterCase)
{
    const auto dir = testenv::freshDir("run-case");
    ScratchPlatform sp(dir.string());
    tw::Platform &p = sp;
    {
        std::ofstream(dir / "TEMP01.TXT") << "old old old\n";
    }
    // The target differs from TEMP01.TXT only in letter case. The checks expect that file to be
    // rewritten, with no second file made, so the redirect finds an existing name without regard
    // to case.
    p.runCommand(cmd("/bin/echo", {"new"}, (dir / "temp01.txt").string()));
    EXPECT_EQ(slurp(dir / "TEMP01.TXT"), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(RunCommand, ScratchFolderAndProcessGroupReachTheChild)
{
    const auto dir = testenv::freshDir("run-env");
    ScratchPlatform sp(dir.string());
    tw::Platform &p = sp;
    std::vector<std::string> lines;
    p.runCommand(
        cmd("/bin/sh",
            {"-c", "echo \"$TARNWICK_SCRATCH\"; echo $$; cut -d' ' -f5 /proc/$$/stat; printf 'last\\r\\nno newline'"}),
        [&](const std::string &l) { lines.push_back(l); });
    // The five lines are the scratch folder, the shell's pid, field 5 of its stat (the process
    // group), 'last' with its CR LF stripped, and the closing text, delivered even without a
    // newline.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], dir.string());
    EXPECT_EQ(lines[1], lines[2]) << "the child leads its own process group";
    // The group also differs from the test's own, so the child was put in a new group, not left in
    // the caller's.
    EXPECT_NE(lines[2], std::to_string(::getpgrp()));
    EXPECT_EQ(lines[3], "last");
    EXPECT_EQ(lines[4], "no newline");
    fs::remove_all(dir);
}

TEST(RunCommand, MissingProgramReturnsQuietly)
{
    ScratchPlatform sp("/tmp");
    tw::Platform &p = sp;
    int lines = 0;
    // A program that cannot be run produces no lines and returns without throwing.
    p.runCommand(cmd("/nonexistent/tool", {"x"}), [&](const std::string &) { ++lines; });
    EXPECT_EQ(lines, 0);
}

TEST(FileInUse, NoFileFreeAndLockedByTheWriter)
{
    const auto dir = testenv::freshDir("inuse");
    tw::LinuxPlatform p;
    const auto f = dir / "Movie_1.mpg";
    // The answer is one of three strings: "No File" when the file is missing, "False" when it is
    // free and "True" when it is locked.
    EXPECT_EQ(p.fileInUse(f.string()), "No File");
    {
        std::ofstream(f) << "x";
    }
    EXPECT_EQ(p.fileInUse(f.string()), "False");
    EXPECT_EQ(p.fileInUse((dir / "MOVIE_1.MPG").string()), "False") << "found without regard to case";

    const int writer = ::open(f.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // An exclusive flock held through another descriptor makes the file count as in use. Once that
    // descriptor is closed, the file is free again.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(p.fileInUse(f.string()), "True");
    ::close(writer);
    EXPECT_EQ(p.fileInUse(f.string()), "False");
    fs::remove_all(dir);
}

} // namespace

// How a tool ended comes back to the caller: its exit status, the signal that ended it, or why
// it could not be started, with its last lines.
TEST(RunCommand, ReturnsHowTheToolEnded)
{
    const auto dir = testenv::freshDir("outcome");
    ScratchPlatform p(dir.string());
    const fs::path plain = dir / "not-a-program";
    std::ofstream(plain) << "#!/bin/sh\necho hi\n"; // no execute permission
    struct Case {
        std::string program;
        std::vector<std::string> args;
        bool started;
        int exitStatus, signal;
        std::vector<std::string> lastLines;
        std::string problem;
    } cases[] = {
        {"/bin/sh", {"-c", "echo one; echo; echo two"}, true, 0, 0, {"one", "two"}, ""},
        {"/bin/sh",
         {"-c", "echo 'write error: No space left on device' >&2; exit 1"},
         true,
         1,
         0,
         {"write error: No space left on device"},
         "sh ended with exit status 1."},
        {"/bin/sh", {"-c", "echo half; kill -9 $$"}, true, 0, 9, {"half"}, "sh was ended by signal 9 (Killed)."},
        {"/bin/sh", {"-c", "kill -TERM $$"}, true, 0, 15, {}, "sh was ended by signal 15 (Terminated)."},
        {(dir / "missing-tool").string(),
         {},
         false,
         0,
         0,
         {},
         "could not start missing-tool: No such file or directory"},
        {plain.string(), {}, false, 0, 0, {}, "could not start not-a-program: Permission denied"},
    };
    for (const auto &c : cases) {
        tw::Command command = cmd(c.program, c.args);
        // Standard error is merged into the output, so the shell's error message lands in
        // lastLines like any other line.
        command.errorsToOutput = true;
        const tw::CommandOutcome o = p.runCommand(command, [](const std::string &) {});
        EXPECT_EQ(o.started, c.started) << c.program;
        EXPECT_EQ(o.exitStatus, c.exitStatus) << c.program;
        EXPECT_EQ(o.signal, c.signal) << c.program;
        // Blank lines are not kept: the first case echoes an empty line between 'one' and 'two',
        // and lastLines holds just those two words.
        EXPECT_EQ(o.lastLines, c.lastLines) << c.program;
        EXPECT_EQ(o.succeeded(), c.problem.empty()) << c.program;
        // problem() takes the tool's file name for its message. It returns an empty string exactly
        // when succeeded() is true.
        EXPECT_EQ(o.problem(fs::path(c.program).filename().string()), c.problem) << c.program;
    }
    // Only the last lines are kept.
    const tw::CommandOutcome many = p.runCommand(
        cmd("/bin/sh", {"-c", "for i in 1 2 3 4 5 6 7 8 9 10; do echo $i; done"}), [](const std::string &) {});
    // Ten lines are printed and eight are kept, so the oldest two, '1' and '2', are dropped.
    EXPECT_EQ(many.lastLines, (std::vector<std::string>{"3", "4", "5", "6", "7", "8", "9", "10"}));
    fs::remove_all(dir);
}
