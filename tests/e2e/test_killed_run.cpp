// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli killed outright (SIGKILL: no chance to stop its tools) while each tool of a run
// works, for every kind of output: within 5 s no process of the run is left (the tools, what
// they started, and their wardens), no file appears under a final name afterwards, and the next
// start of the program clears away the dead run's scratch folder and the private folders it had
// made in the output folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <map>
#include <thread>
#include <unistd.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("killed-run");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

// The arguments of a process (empty when it is gone).
std::vector<std::string> argsOf(long pid)
{
    const std::string raw = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (size_t at = 0; at < raw.size();) {
        const size_t end = raw.find('\0', at);
        args.push_back(raw.substr(at, end - at));
        at = end == std::string::npos ? raw.size() : end + 1;
    }
    return args;
}

// Every process but zombies: pid -> parent.
std::map<long, long> processes()
{
    std::map<long, long> parents;
    DIR *d = ::opendir("/proc");
    while (const dirent *e = d ? ::readdir(d) : nullptr) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        const std::string stat = readFile(std::string("/proc/") + e->d_name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size() || stat[close + 2] == 'Z')
            continue;
        parents[std::stol(e->d_name)] = std::stol(stat.substr(close + 4));
    }
    if (d)
        ::closedir(d);
    return parents;
}

// The children of process `pid` (ids as text, blank-separated, from /proc).
std::vector<long> childrenOf(long pid)
{
    std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    std::vector<long> kids;
    for (long k = 0; in >> k;)
        kids.push_back(k);
    return kids;
}

// True when a descendant of `root` runs the program named `tool` (the base name of its first
// or, for a script, second argument) with an argument beginning with `marker`. Quick enough to
// be asked every fraction of a millisecond: only the descendants are read.
bool toolRuns(long root, const std::string &tool, const std::string &marker)
{
    std::vector<long> todo = childrenOf(root);
    for (size_t n = 0; n < todo.size() && n < 64; ++n) {
        const auto args = argsOf(todo[n]);
        bool named = false, marked = marker.empty();
        for (size_t i = 0; i < args.size(); ++i) {
            named = named || (i < 2 && fs::path(args[i]).filename() == tool);
            marked = marked || args[i].rfind(marker, 0) == 0;
        }
        if (named && marked)
            return true;
        for (long k : childrenOf(todo[n]))
            todo.push_back(k);
    }
    return false;
}

// True while process `pid` runs (not yet ended; a zombie has).
bool runs(long pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The processes whose environment carries `mark` (every process of the run inherits it).
std::vector<std::string> processesMarked(const std::string &mark)
{
    std::vector<std::string> found;
    for (const auto &[pid, parent] : processes()) {
        const std::string env = std::string(1, '\0') + readFile("/proc/" + std::to_string(pid) + "/environ") + '\0';
        if (env.find('\0' + mark + '\0') != std::string::npos) {
            const auto args = argsOf(pid);
            found.push_back(std::to_string(pid) + " " + (args.empty() ? "?" : args[0]) +
                            (args.size() > 1 ? " " + args[1] : ""));
        }
    }
    return found;
}

// The names in a folder and in its VIDEO_TS, sorted.
std::vector<std::string> listing(const fs::path &dir)
{
    std::vector<std::string> all = names(dir);
    if (fs::is_directory(dir / "VIDEO_TS"))
        for (const auto &n : names(dir / "VIDEO_TS"))
            all.push_back("VIDEO_TS/" + n);
    return all;
}

// A tool's temporary names in a folder: hidden names and names holding ".part".
std::vector<std::string> temporaries(const fs::path &dir)
{
    std::vector<std::string> t;
    for (const auto &n : names(dir))
        // A killed run's lock file stays, empty: its lock ended with the run, and the next run of
        // that name takes it again.
        if ((n[0] == '.' || has(n, ".part")) && !has(n, ".tarnwick-lock"))
            t.push_back(n);
    return t;
}

struct KillPoint {
    std::string tool, marker;        // the tool whose run the kill falls in
    std::vector<std::string> absent; // final names that must not be there afterwards
};

struct Case {
    std::string what;
    QStringList args; // after --folder and --name
    std::vector<std::pair<QString, QString>> env;
    std::vector<KillPoint> points;
};

// Runs the case once for each of its kill points, with the application folder `appFolder`.
void killWhileEachToolRuns(const Case &c, const fs::path &appFolder = app())
{
    for (const auto &point : c.points) {
        SCOPED_TRACE(c.what + ", killed while " + point.tool + " runs");
        const fs::path base = testenv::freshDir("killed-run");
        const fs::path out = base / "out", tmp = base / "tmp";
        fs::create_directories(out);
        fs::create_directories(tmp);
        const std::string mark = "TARNWICK_KILL_TEST=" + base.string();

        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("TARNWICK_DRIVES");
        env.insert("LC_ALL", "C");
        env.insert("TMPDIR", q(tmp));
        env.insert("TARNWICK_KILL_TEST", q(base));
        for (const auto &[k, v] : c.env)
            env.insert(k, v);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(q(base / "out.txt"));
        p.setStandardErrorFile(q(base / "err.txt"));
        p.start(q(appFolder / "tarnwick-cli"), QStringList(c.args) << "--folder" << q(out) << "--name"
                                                                   << "F");
        ASSERT_TRUE(p.waitForStarted());
        const long cliPid = static_cast<long>(p.processId());
        bool killed = false;
        auto killedAt = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000000 && runs(cliPid); ++i) {
            if (toolRuns(cliPid, point.tool, point.marker)) {
                ::kill(static_cast<pid_t>(cliPid), SIGKILL);
                killedAt = std::chrono::steady_clock::now();
                killed = true;
                break;
            }
            ::usleep(100);
        }
        ASSERT_TRUE(killed) << "the run ended before " << point.tool << " was seen: " << readFile(base / "err.txt");
        ASSERT_TRUE(p.waitForFinished(10000));

        // Within 5 s no process of the run is left.
        std::vector<std::string> left = processesMarked(mark);
        while (!left.empty() && std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            left = processesMarked(mark);
        }
        EXPECT_TRUE(left.empty()) << "still running 5 s after the kill: " << ::testing::PrintToString(left);

        // Nothing appears afterwards, and nothing under the names the run had not made yet.
        const auto atEnd = listing(out);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(listing(out), atEnd);
        for (const auto &name : point.absent)
            EXPECT_FALSE(fs::exists(fs::symlink_status(out / name))) << name;

        // The dead run's scratch folder is there until the next start, which removes it (and its
        // own at its end), and with it the private folders the run had made in the output folder.
        EXPECT_FALSE(fs::is_empty(tmp));
        Result next = cli(appFolder, {"scan", "--drive", q(testenv::disc("pal169"))}, {}, {{"TMPDIR", q(tmp)}});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_TRUE(fs::is_empty(tmp)) << ::testing::PrintToString(names(tmp));
        std::string left_over;
        for (const auto &t : temporaries(out)) {
            left_over += t + ":";
            std::error_code ec;
            for (const auto &e : fs::recursive_directory_iterator(out / t, ec))
                left_over += " " + e.path().lexically_relative(out / t).string();
            left_over += "\n";
        }
        EXPECT_EQ(left_over, "") << readFile(base / "err.txt");
        fs::remove_all(base);
    }
}

const std::vector<std::string> kImageNames = {"F.mpg", "F.bin", "F.cue"};

} // namespace

TEST(KilledRun, MpegFiles)
{
    killWhileEachToolRuns({"MPEG",
                           from("pal169") << "--output"
                                          << "mpeg",
                           {},
                           {{"vStrip", "-o", {"F.mpg"}},
                            {"dvd2avi", "", {"F.mpg"}},
                            {"besweet", "", {"F.mpg"}},
                            {"TMPGEnc", "", {"F.mpg"}}}});
}

TEST(KilledRun, BinCueImage)
{
    killWhileEachToolRuns({"image",
                           from("pal169") << "--output"
                                          << "image",
                           {},
                           {{"vStrip", "-o", kImageNames},
                            {"dvd2avi", "", kImageNames},
                            {"besweet", "", kImageNames},
                            {"TMPGEnc", "", kImageNames},
                            {"vcdxbuild", "", {"F.bin", "F.cue"}}}});
}

TEST(KilledRun, RipOnly)
{
    killWhileEachToolRuns({"rip only",
                           from("pal169") << "--output"
                                          << "rip",
                           {},
                           {{"vStrip", "-o", {"F_1.vob", "F_1.twk"}}}});
}

// "DVD" with a film that must be re-encoded to fit (see test_cli_dvd.cpp): the encoder, then the
// authoring script with ffmpeg and dvdauthor under it, then the image script with genisoimage.
TEST(KilledRun, DvdReencodedAndImaged)
{
    killWhileEachToolRuns({"DVD",
                           from("dense") << "--type"
                                         << "DVD"
                                         << "--output"
                                         << "image",
                           {{"TARNWICK_DVD_CAPACITY", "14000000"}},
                           {{"vStrip", "-o", {"VIDEO_TS", "F.iso"}},
                            {"dvd2avi", "", {"VIDEO_TS", "F.iso"}},
                            {"besweet", "", {"VIDEO_TS", "F.iso"}},
                            {"TMPGEnc", "", {"VIDEO_TS", "F.iso"}},
                            {"ffmpeg", "", {"VIDEO_TS", "F.iso"}},
                            {"dvdauthor", "", {"VIDEO_TS", "F.iso"}},
                            {"genisoimage", "", {"F.iso"}}}});
}

// A tool that ignores the stop request, and a helper it started that ignores it too, are killed
// once the grace has passed (the tool here is a stand-in for vStrip's rip).
TEST(KilledRun, AToolThatIgnoresTheStopRequestIsKilledAfterTheGrace)
{
    const fs::path a = copyApp("killed-stubborn");
    standIn(a, "vStrip",
            "rip=\nfor x in \"$@\"; do case $x in -o*) rip=1;; esac; done\n"
            "[ -n \"$rip\" ] || exec \"$0.real\" \"$@\"\n"
            "trap '' TERM HUP INT\necho 'progress: 10%'\nsleep 300 &\nsleep 300\n");
    killWhileEachToolRuns({"stubborn rip",
                           from("pal169") << "--output"
                                          << "rip",
                           {},
                           {{"vStrip", "-o", {"F_1.vob", "F_1.twk"}}}},
                          a);
    fs::remove_all(a.parent_path());
}
