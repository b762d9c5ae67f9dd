// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder watch: its answers with a scripted platform, then a real child that holds the
// encoder's lock and releases it while the runner waits, and the runner leaving no process of
// a tool behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "app/encoder_watch_timer.h"
#include "app/handlers.h"
#include "app/main_form.h"
#include "platform/linux_platform.h"
#include "run/encoder_watch.h"
#include "support/fake_platform.h"
#include "support/quiet_desktop.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

TEST(EncoderWatch, AnswersByFileStateAndWindow)
{
    struct Case {
        const char *inUse;
        std::vector<std::string> windows;
        EncoderDone done;
        bool closeAsked;
    } cases[] = {
        {"No File", {"TMPGEnc"}, EncoderDone::NotYet, false},
        {"True", {"TMPGEnc"}, EncoderDone::NotYet, false},
        {"False", {"TMPGEnc"}, EncoderDone::Closed, true},
        {"False", {"tmpgenc"}, EncoderDone::Closed, true},
        {"False", {"TMPGEnc - Movie_2.mpg"}, EncoderDone::NotClosed, true},
        {"False", {}, EncoderDone::NotClosed, true},
    };
    for (const auto &c : cases) {
        FakePlatform p;
        p.fileInUseAnswers["/w/Movie_2.mpg"] = c.inUse;
        p.windowTitles = c.windows;
        EXPECT_EQ(CheckEncoderDone(p, "/w/Movie_2.mpg"), c.done) << c.inUse;
        EXPECT_EQ(p.closedTitles, c.closeAsked ? std::vector<std::string>{"TMPGEnc"} : std::vector<std::string>{});
        EXPECT_EQ(FileInUse(p, "/w/Movie_2.mpg"), c.inUse);
    }
}

TEST(EncoderWatch, TickStopsTheTimerOnEitherDoneAnswer)
{
    FakePlatform p;
    MainForm form(p);
    int refreshes = 0;
    form.refresh = [&] { ++refreshes; };
    ArmEncoderWatch(form, "/w/Movie.mpg");
    EXPECT_TRUE(form.Timer1.enabled);
    EXPECT_EQ(form.lastfilepath, "/w/Movie.mpg");
    EXPECT_EQ(refreshes, 1);

    p.fileInUseAnswers["/w/Movie.mpg"] = "True";
    Timer1_Timer(form);
    Timer1_Timer(form);
    EXPECT_TRUE(form.Timer1.enabled);
    EXPECT_TRUE(p.closedTitles.empty());

    p.fileInUseAnswers["/w/Movie.mpg"] = "False"; // no encoder window: the timer stops all the same
    Timer1_Timer(form);
    EXPECT_FALSE(form.Timer1.enabled);
    EXPECT_EQ(p.closedTitles, std::vector<std::string>{"TMPGEnc"});

    DisarmEncoderWatch(form);
    EXPECT_FALSE(form.Timer1.enabled);
    EXPECT_EQ(form.lastfilepath, "");
    EXPECT_EQ(refreshes, 2);
}

// ---- real processes ------------------------------------------------------------------------

namespace {

struct ProcInfo {
    bool exists = false;
    char state = 0;
    long ppid = 0, pgrp = 0;
};

ProcInfo procInfo(long pid)
{
    ProcInfo info;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat))
        return info;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return info;
    info.exists = std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &info.state, &info.ppid, &info.pgrp) == 3;
    return info;
}

// Processes that are our children (zombies included) or live members of the group.
std::vector<long> leftOver(long pgid)
{
    std::vector<long> pids;
    DIR *d = ::opendir("/proc");
    while (dirent *e = ::readdir(d)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0)
            continue;
        const ProcInfo i = procInfo(pid);
        if (!i.exists)
            continue;
        if (i.ppid == ::getpid() || (i.pgrp == pgid && i.state != 'Z' && i.state != 'X'))
            pids.push_back(pid);
    }
    ::closedir(d);
    return pids;
}

long readNumber(const fs::path &p)
{
    std::ifstream in(p);
    long n = 0;
    in >> n;
    return n;
}

// The real runner and file test; the window search answers from a list, and what the watch saw
// is recorded.
class WatchedPlatform : public LinuxPlatform, public testenv::QuietDesktop {
public:
    std::string scratch;
    std::vector<std::string> fileAnswers;
    std::vector<std::string> closeRequests;
    std::string scratchFolder() override { return scratch; }
    std::string fileInUse(const std::string &path) override
    {
        fileAnswers.push_back(LinuxPlatform::fileInUse(path));
        return fileAnswers.back();
    }
    bool closeAppByTitle(const std::string &pattern) override
    {
        closeRequests.push_back(pattern);
        return false;
    }
};

Command shell(const std::string &script, std::vector<std::string> args)
{
    Command c;
    c.program = "/bin/sh";
    c.args = {"-c", script, "sh"};
    for (auto &a : args)
        c.args.push_back(std::move(a));
    return c;
}

} // namespace

TEST(EncoderWatchReal, ChildHoldsTheLockThenReleasesIt)
{
    const auto dir = testenv::freshDir("watch");
    WatchedPlatform p;
    p.scratch = dir.string();
    MainForm form(p);
    const fs::path mpeg = dir / "Movie_2.mpg";

    // Ticks of Timer1 while the runner waits (the window's timer does this in the program).
    std::vector<std::pair<std::string, bool>> ticks; // what the file test said, Timer1 after
    QTimer timer;
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!form.Timer1.enabled)
            return;
        const size_t before = p.fileAnswers.size();
        Timer1_Timer(form);
        ticks.emplace_back(p.fileAnswers.size() > before ? p.fileAnswers.back() : "", form.Timer1.enabled);
    });
    ArmEncoderWatch(form, mpeg.string());
    timer.start();
    // The stand-in encoder: locks the file before it appears under its name (as the encoder
    // does), writes for a while, releases the lock, then lingers before it ends.
    static_cast<Platform &>(p).runCommand(
        shell("echo $$ > \"$2\"; exec 9>\"$1.part\"; flock -x 9; mv \"$1.part\" \"$1\"; "
              "echo written >&9; sleep 0.8; "
              "flock -u 9; exec 9>&-; sleep 0.8",
              {mpeg.string(), (dir / "pid").string()}));
    const bool enabledAtReturn = form.Timer1.enabled;
    timer.stop();
    DisarmEncoderWatch(form);

    EXPECT_FALSE(enabledAtReturn) << "the watch stopped itself while the encoder still ran";
    ASSERT_GE(ticks.size(), 2u);
    size_t locked = 0;
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
        EXPECT_NE(ticks[i].first, "False") << "tick " << i;
        EXPECT_TRUE(ticks[i].second) << "tick " << i;
        locked += ticks[i].first == "True";
    }
    EXPECT_GE(locked, 5u) << "not done while the encoder holds the lock";
    EXPECT_EQ(ticks.back().first, "False");
    EXPECT_FALSE(ticks.back().second);
    EXPECT_EQ(p.closeRequests, std::vector<std::string>{"TMPGEnc"}) << "one close attempt per encode";
    EXPECT_EQ(leftOver(readNumber(dir / "pid")), std::vector<long>{});
    fs::remove_all(dir);
}

// The real file test: only a file of that name counts; a folder that carries the name of the
// last MPEG file is no finished file, so the encoder is left alone.
TEST(EncoderWatchReal, OnlyAFileCountsNotAFolderOfThatName)
{
    const auto dir = testenv::freshDir("watch-kinds");
    struct Case {
        const char *made;
        const char *asked;
        const char *inUse;
        bool closeAsked;
    } cases[] = {
        {"", "Movie.mpg", "No File", false},
        {"folder", "Movie.mpg", "No File", false},
        {"file", "Movie.mpg", "False", true},
        {"file", "MOVIE.MPG", "False", true},
    };
    for (const auto &c : cases) {
        fs::remove_all(dir / "Movie.mpg");
        if (std::string(c.made) == "folder")
            fs::create_directories(dir / "Movie.mpg");
        else if (std::string(c.made) == "file")
            std::ofstream(dir / "Movie.mpg") << "x";
        WatchedPlatform p;
        const std::string path = (dir / c.asked).string();
        EXPECT_EQ(FileInUse(p, path), c.inUse) << c.made << " " << c.asked;
        EXPECT_EQ(CheckEncoderDone(p, path) != EncoderDone::NotYet, c.closeAsked) << c.made << " " << c.asked;
        EXPECT_EQ(p.closeRequests.size(), c.closeAsked ? 1u : 0u) << c.made << " " << c.asked;
    }
    fs::remove_all(dir);
}

TEST(RunnerCleanup, WhatAToolLeftRunningInItsGroupIsEnded)
{
    const auto dir = testenv::freshDir("group");
    WatchedPlatform p;
    p.scratch = dir.string();
    QElapsedTimer clock;
    clock.start();
    static_cast<Platform &>(p).runCommand(shell("echo $$ > \"$1\"; sleep 30 & echo $! > \"$2\"; exit 0",
                                                {(dir / "pid").string(), (dir / "bg").string()}));
    EXPECT_LT(clock.elapsed(), 10000);
    const long bg = readNumber(dir / "bg");
    ASSERT_GT(bg, 0);
    const ProcInfo i = procInfo(bg);
    EXPECT_TRUE(!i.exists || i.state == 'Z' || i.state == 'X') << "the background child still runs";
    EXPECT_EQ(leftOver(readNumber(dir / "pid")), std::vector<long>{});
    fs::remove_all(dir);
}

TEST(RunnerCleanup, AbandonedWaitEndsTheToolAndAllItStarted)
{
    const auto dir = testenv::freshDir("abandon");
    WatchedPlatform p;
    p.scratch = dir.string();
    // The application quits while the tool (and a child of its own) still runs.
    QTimer::singleShot(400, [] { QCoreApplication::exit(0); });
    QElapsedTimer clock;
    clock.start();
    static_cast<Platform &>(p).runCommand(shell("echo $$ > \"$1\"; sleep 30 & echo $! > \"$2\"; sleep 30",
                                                {(dir / "pid").string(), (dir / "bg").string()}));
    EXPECT_LT(clock.elapsed(), 10000);
    const long leader = readNumber(dir / "pid");
    ASSERT_GT(leader, 0);
    EXPECT_EQ(leftOver(leader), std::vector<long>{});
    const ProcInfo i = procInfo(readNumber(dir / "bg"));
    EXPECT_TRUE(!i.exists || i.state == 'Z' || i.state == 'X');
    // Let later waits in this process work again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    fs::remove_all(dir);
}
