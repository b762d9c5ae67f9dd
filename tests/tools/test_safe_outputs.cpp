// SPDX-License-Identifier: GPL-3.0-or-later
// How the tools create their outputs: where no one else can reach them, and under their final
// names only once complete. First the helper of the tools' library on its own; then every tool
// with links planted at the names it writes, and every tool stopped while its output is open.
#include "common/safe_output.h"
#include "support/test_env.h"
#include "tools/open_outputs.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using tooltest::readAll;
using tooltest::run;
using tw::SafeOutput;

namespace {

std::vector<std::string> names(const fs::path &dir)
{
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

void write(const fs::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool isPlainFile(const fs::path &p)
{
    return fs::symlink_status(p).type() == fs::file_type::regular;
}

const char *kindName(SafeOutput::Kind k)
{
    return k == SafeOutput::Kind::Named ? "named" : "unnamed";
}

} // namespace

// ---------------------------------------------------------------- the helper

TEST(SafeOutput, ALinkAtTheFinalNameIsReplacedAndItsTargetKeepsItsBytes)
{
    for (const auto kind : {SafeOutput::Kind::Unnamed, SafeOutput::Kind::Named}) {
        SCOPED_TRACE(kindName(kind));
        const fs::path dir = testenv::freshDir("safe-link");
        const fs::path elsewhere = testenv::freshDir("safe-link-target");
        write(elsewhere / "precious", "the user's bytes");
        fs::create_symlink(elsewhere / "precious", dir / "out.bin");
        fs::create_symlink(elsewhere / "missing", dir / "dangling.bin");

        for (const char *name : {"out.bin", "dangling.bin"}) {
            SafeOutput f;
            std::string error;
            ASSERT_TRUE(f.create(dir / name, error, kind)) << error;
            if (kind == SafeOutput::Kind::Named) {
                ASSERT_FALSE(f.temporaryPath().empty());
                EXPECT_EQ(f.temporaryPath().parent_path(), dir);
                EXPECT_TRUE(tw::IsTemporaryNameOf(f.temporaryPath().filename().string(), name));
            } else {
                // (the file systems the tests run on have O_TMPFILE): nothing shows while writing
                EXPECT_TRUE(f.temporaryPath().empty());
                EXPECT_EQ(names(dir), (std::vector<std::string>{"dangling.bin", "out.bin"}));
            }
            ASSERT_TRUE(f.write("new bytes", 9, error)) << error;
            ASSERT_TRUE(f.commit(error)) << error;
            EXPECT_TRUE(isPlainFile(dir / name));
            EXPECT_EQ(readAll(dir / name), "new bytes");
        }
        EXPECT_EQ(readAll(elsewhere / "precious"), "the user's bytes");
        EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "missing")));
        EXPECT_EQ(names(dir), (std::vector<std::string>{"dangling.bin", "out.bin"}));
        EXPECT_EQ(names(elsewhere), (std::vector<std::string>{"precious"}));
        fs::remove_all(dir);
        fs::remove_all(elsewhere);
    }
}

TEST(SafeOutput, WhatIsNotCommittedLeavesNothingAndTheOldFileStays)
{
    for (const auto kind : {SafeOutput::Kind::Unnamed, SafeOutput::Kind::Named}) {
        SCOPED_TRACE(kindName(kind));
        const fs::path dir = testenv::freshDir("safe-abandon");
        write(dir / "out.bin", "old");
        std::string error;
        {
            SafeOutput f;
            ASSERT_TRUE(f.create(dir / "out.bin", error, kind)) << error;
            ASSERT_TRUE(f.write("half", 4, error));
        } // destroyed without commit
        SafeOutput g;
        ASSERT_TRUE(g.create(dir / "out.bin", error, kind)) << error;
        g.abandon();
        EXPECT_FALSE(g.commit(error));
        // A folder of the final name is no file to replace.
        fs::create_directory(dir / "folder");
        SafeOutput h;
        ASSERT_TRUE(h.create(dir / "folder", error, kind)) << error;
        EXPECT_FALSE(h.commit(error));
        EXPECT_NE(error.find((dir / "folder").string()), std::string::npos) << error;
        h.abandon();
        EXPECT_EQ(readAll(dir / "out.bin"), "old");
        EXPECT_EQ(names(dir), (std::vector<std::string>{"folder", "out.bin"}));
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        // No folder: a message naming the output.
        EXPECT_FALSE(h.create(dir / "none" / "x.bin", error, kind));
        EXPECT_NE(error.find("cannot create " + (dir / "none" / "x.bin").string()), std::string::npos) << error;
        fs::remove_all(dir);
    }
}

TEST(SafeOutput, TemporaryNamesAreFreshEachTimeAndKnownForTheirFinalName)
{
    const fs::path dir = testenv::freshDir("safe-names");
    std::string error;
    SafeOutput a, b;
    ASSERT_TRUE(a.create(dir / "film.mpg", error, SafeOutput::Kind::Named)) << error;
    ASSERT_TRUE(b.create(dir / "film.mpg", error, SafeOutput::Kind::Named)) << error;
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    a.abandon();
    b.abandon();
    EXPECT_TRUE(fs::is_empty(dir));

    const std::string longName(250, 'n');
    const std::string cut = tw::TemporaryNameFor(longName);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(tw::IsTemporaryNameOf(cut, longName));
    struct Case {
        std::string candidate, finalName;
        bool is;
    } cases[] = {
        {".film.mpg.Ab3dEf9hIj0K.part", "film.mpg", true},
        {tw::TemporaryNameFor("film.mpg"), "film.mpg", true},
        {"film.mpg.part", "film.mpg", false},
        {".film.mpg.part1234", "film.mpg", false},
        {".film.mpg.Ab3dEf9hIj0.part", "film.mpg", false},
        {".film.mpg.Ab3dEf9hIj-K.part", "film.mpg", false},
        {".film.mpg.Ab3dEf9hIj0K.partx", "film.mpg", false},
        {".film.mp.Ab3dEf9hIj0K.part", "film.mpg", false},
        {".other.mpg.Ab3dEf9hIj0K.part", "film.mpg", false},
        {".film.mpg.Ab3dEf9hIj0K.part", "film.mpg.xml", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tw::IsTemporaryNameOf(c.candidate, c.finalName), c.is) << c.candidate << " for " << c.finalName;

    const fs::path folder = tw::MakePrivateFolderFor(dir / "F.bin", error);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_EQ(folder.parent_path(), dir);
    EXPECT_TRUE(tw::IsTemporaryNameOf(folder.filename().string(), "F.bin"));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    fs::remove_all(dir);
}

// A named temporary file goes when the process is ended by a stop signal.
TEST(SafeOutput, ANamedFileGoesWhenTheProcessIsStopped)
{
    const fs::path dir = testenv::freshDir("safe-signal");
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            SafeOutput f;
            std::string error;
            if (!f.create(dir / "out.bin", error, SafeOutput::Kind::Named) || !f.write("half", 4, error))
                ::_exit(3);
            if (::write(ready[1], "1", 1) != 1)
                ::_exit(4);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(names(dir).size(), 1u);
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(fs::is_empty(dir));
    }
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- the tools

namespace {

std::string app(const std::string &tool)
{
    return (testenv::appDir() / tool).string();
}

fs::path pal169()
{
    return testenv::disc("pal169") / "VIDEO_TS";
}

// pal169's chain 1 ripped with its AC3 sound into `in`, and the list of the piece.
void prepareInputs(const fs::path &in)
{
    write(in / "vob.lst", (pal169() / "VTS_01_1.VOB").string() + "\r\n");
    auto r = run({app("vStrip"), "@" + (in / "vob.lst").string(), "-i" + (pal169() / "VTS_01_0.IFO").string(),
                  "-o" + (in / "riped.vob").string(), "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    write(in / "Riped.lst", (in / "riped_1.vob").string() + "\r\n");
    r = run({app("vStrip"), (in / "Riped.lst").string(), "-!do" + (in / "Riped.m2v").string(), "0xE0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// What each tool writes, as the run calls it: `out` is the output folder.
struct ToolCase {
    std::string what;
    std::vector<std::string> argv;
    std::vector<std::string> finals; // names in `out`
};

std::vector<ToolCase> toolCases(const fs::path &in, const fs::path &out)
{
    const std::string o = out.string() + "/";
    return {
        {"vStrip rip",
         {app("vStrip"), "@" + (in / "vob.lst").string(), "-i" + (pal169() / "VTS_01_0.IFO").string(),
          "-o" + o + "riped.vob", "-$1", "-2!p1", "0xE0", "0xBD", "0x80"},
         {"riped_1.vob", "riped_2.vob", "riped.d2v"}},
        {"vStrip join",
         {app("vStrip"), (in / "Riped.lst").string(), "-!o" + o + "Riped_audio.vob", "0xBD", "0x80"},
         {"Riped_audio.vob"}},
        {"vStrip demultiplex",
         {app("vStrip"), (in / "Riped.lst").string(), "-!do" + o + "Riped.m2v", "0xE0"},
         {"Riped.m2v"}},
        {"dvd2avi",
         {app("dvd2avi/dvd2avi"), "-ia=1", "-fo=0", "-cs=2", "-yr=2", "-tn=0",
          "-if=[" + (in / "riped_1.vob").string() + "]", "-of=[" + o + "Riped]", "-exit"},
         {"Riped.d2v"}},
        {"BeSweet",
         {app("BeSweet/besweet"), "-core(", "-input", (in / "Riped.lst").string(), "-substream", "0x80", "-output",
          o + "riped.wav", "-2ch", ")", "-ssrc(", "--rate", "44100", "--normalize", ")", "-ota(", "-d", "auto", ")"},
         {"riped.wav"}},
        {"ChapterXtractor",
         {app("ChapterXtractor/ChapterXtractor"), (pal169() / "VTS_01_0.IFO").string(), o + "CellTimes.tmp", "-p1",
          "-t2"},
         {"CellTimes.tmp"}},
        {"m2vshrink",
         {app("m2vshrink/m2vshrink"), "--factor", "1.5", (in / "Riped.m2v").string(), o + "Riped_small.m2v"},
         {"Riped_small.m2v"}},
        {"MenuStill",
         {app("MenuStill/MenuStill"), "--type", "VCD", "--format", "PAL", "-o", o + "menu.mpg",
          (in / "riped_1.vob").string(), "1", "Film"},
         {"menu.mpg"}},
    };
}

// Starts `argv` with its standard output going into a pipe the caller reads (so a tool can be
// held at its next progress line), standard error to /dev/null.
pid_t startHeld(const std::vector<std::string> &argv, int &outRead)
{
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return -1;
    ::fcntl(p[1], F_SETPIPE_SZ, 4096);
    // The pipe starts full: every line the tool prints waits until the test reads.
    ::fcntl(p[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'x');
    while (::write(p[1], fill.data(), fill.size()) > 0) {
    }
    ::fcntl(p[1], F_SETFL, 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[1]);
    outRead = p[0];
    return pid;
}

} // namespace

// Links at every final name a tool writes, and at the fixed temporary names the tools once
// used: the files they point to keep their bytes, the final names become plain files, and no
// temporary file stays.
TEST(ToolOutputs, LinksAtTheNamesAToolWritesAreReplacedNotFollowed)
{
    const fs::path in = testenv::freshDir("tool-links-in");
    prepareInputs(in);
    const fs::path elsewhere = testenv::freshDir("tool-links-elsewhere");
    const fs::path out = testenv::freshDir("tool-links-out");
    for (const auto &c : toolCases(in, out)) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::pair<fs::path, std::string>> targets;
        for (const auto &f : c.finals) {
            for (const std::string &name : {f, f + ".part"}) {
                const fs::path target = elsewhere / (name + ".target");
                write(target, "the user's " + name);
                targets.push_back({target, "the user's " + name});
                fs::create_symlink(target, out / name);
            }
        }
        const auto r = run(c.argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const auto &[target, bytes] : targets)
            EXPECT_EQ(readAll(target), bytes) << target;
        for (const auto &f : c.finals) {
            EXPECT_TRUE(isPlainFile(out / f)) << f;
            EXPECT_GT(fs::file_size(out / f), 0u) << f;
            EXPECT_TRUE(fs::is_symlink(out / (f + ".part"))) << f; // left as it was
        }
        EXPECT_EQ(tooltest::temporaryNamesIn(out).size(), c.finals.size()) << "only the planted .part links";
    }
    fs::remove_all(in);
    fs::remove_all(elsewhere);
    fs::remove_all(out);
}

// A tool stopped (SIGTERM) while its output is open leaves the folder as it found it.
TEST(ToolOutputs, AToolStoppedWhileWritingLeavesNothing)
{
    const fs::path in = testenv::freshDir("tool-stop-in");
    prepareInputs(in);
    const fs::path out = testenv::freshDir("tool-stop-out");
    for (const auto &c : toolCases(in, out)) {
        // These write their whole output at once at their end: there is no moment to stop them in.
        if (c.what == "ChapterXtractor" || c.what == "dvd2avi" || c.what == "MenuStill")
            continue;
        SCOPED_TRACE(c.what);
        // The tool is held by its full progress pipe; a tool whose whole remaining work fits in
        // the pipe space one read frees can end between two looks, so it is started again.
        pid_t pid = -1;
        int pipeOut = -1;
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            fs::remove_all(out);
            fs::create_directories(out);
            write(out / "mine.txt", "the user's");
            pid = startHeld(c.argv, pipeOut);
            ASSERT_GT(pid, 0);
            // Let the tool on, one progress line at a time, until it holds its output open.
            for (int i = 0; i < 20000 && !caught; ++i) {
                for (const auto &f : c.finals)
                    caught = caught || !tooltest::outputsOpenBy(pid, out / f).empty();
                if (caught)
                    break;
                char line[16];
                ::fcntl(pipeOut, F_SETFL, O_NONBLOCK);
                if (::read(pipeOut, line, sizeof line) == 0)
                    break; // the tool ended
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!caught) {
                ::close(pipeOut);
                int ended = 0;
                ::waitpid(pid, &ended, 0);
            }
        }
        ASSERT_TRUE(caught) << "the tool never held its output open";
        ::kill(pid, SIGTERM);
        ::fcntl(pipeOut, F_SETFL, 0);
        char buf[4096];
        while (::read(pipeOut, buf, sizeof buf) > 0) {
        }
        ::close(pipeOut);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
        EXPECT_EQ(names(out), (std::vector<std::string>{"mine.txt"}));
    }
    fs::remove_all(in);
    fs::remove_all(out);
}
