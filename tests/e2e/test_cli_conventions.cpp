// SPDX-License-Identifier: GPL-3.0-or-later
// The habits of command-line programs that tarnwick-cli keeps: --version and --help, values after
// '=' or as the next argument, short options, the input without its option, the older spellings
// still taken, every path checked before any work (exit 2, the path named on standard error),
// progress on standard error with only results on standard output, and the question before
// files are replaced, asked only on a terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("conventions");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

// Settings in which an earlier start remembered a disc (the NTSC one): a path given on the
// command line must never give way to it.
const fs::path &config()
{
    static const fs::path dir = [] {
        fs::path d = testenv::freshDir("conventions-config");
        fs::create_directories(d / "Tarnwick");
        writeFile(d / "Tarnwick" / "Tarnwick108.conf",
                  "[ChosenDiscs]\nDisc1=" + testenv::disc("ntsc43").string() + "/\n");
        return d;
    }();
    return dir;
}

Result run(const QStringList &args, const fs::path &cwd = {})
{
    return cli(app(), args, cwd, {{"XDG_CONFIG_HOME", q(config())}});
}

} // namespace

TEST(CliConventions, SpellingsPathsAndStreams)
{
    const fs::path base = testenv::freshDir("conventions");
    const QString pal = q(testenv::disc("pal169"));
    const fs::path notFilm = base / "holiday.mpg";
    writeFile(notFilm, "not a DVD-Video");
    const std::string gone = (base / "gone").string();
    struct Case {
        QStringList args;
        int status;
        std::string err; // a part of standard error ("" for none at all)
        std::string out; // a part of standard output ("" for none at all)
    } cases[] = {
        {{"--version"}, 0, "", "tarnwick-cli 1."},
        {{"-v"}, 0, "", "tarnwick-cli 1."},
        {{"-h"}, 0, "", "commands:"},
        {{"convert", "-h"}, 0, "", "-n, --no-overwrite"},
        {{"scan", "--help"}, 0, "", "-i, --drive DISC"},
        // the input as an argument, or after -i or '=', never a remembered disc instead
        {{"scan", pal}, 0, "", "Chain: * VTS(01) PRG(1) 00:00:20.00 {20}\n"},
        {{"scan", "-i", pal, "-t", "SVCD"}, 0, "", "File Name: pal169\n"},
        {{"scan", "--drive=" + pal, "--type=XVCD"}, 0, "", "Chain: * VTS(01) PRG(1) 00:00:20.00 {20}\n"},
        // every path checked before any work: exit 2, the path named on standard error
        {{"scan", "--drive", "/nonexistent"},
         2,
         "tarnwick-cli scan: --drive \"/nonexistent\": no such file or folder.\n",
         ""},
        {{"scan", "/nonexistent"}, 2, "--drive \"/nonexistent\": no such file or folder.\n", ""},
        {{"scan", q(notFilm)}, 2, "--drive \"" + notFilm.string() + "\": no DVD-Video there", ""},
        {{"convert", "--drive", "/nonexistent.iso"},
         2,
         "tarnwick-cli convert: --drive \"/nonexistent.iso\": no such file or folder.\n",
         ""},
        {{"convert", "-i", q(notFilm)}, 2, "--drive \"" + notFilm.string() + "\": no DVD-Video there", ""},
        {{"convert", q(base / "Film_1.twk")},
         2,
         "--info \"" + (base / "Film_1.twk").string() + "\": the file does not exist.\n",
         ""},
        {{"convert", pal, "--folder", q(gone)}, 2, "--folder \"" + gone + "\": the folder does not exist.\n", ""},
        {{"convert", pal, "-o", q(gone)}, 2, "--folder \"" + gone + "\": the folder does not exist.\n", ""},
        // values checked under the name they were given
        {{"convert", pal, "--make=iso"}, 2, "--make \"iso\": not one of \"mpeg\", \"image\" or \"rip\"", ""},
        {{"convert", pal, "--output", "iso"}, 2, "--output \"iso\": not one of \"mpeg\", \"image\" or \"rip\"", ""},
        {{"convert", pal, "-t=FOO"}, 2, "unknown option \"-t=FOO\"", ""},
        {{"convert", pal, "-y", "-n"}, 2, "give --overwrite (-y) or --no-overwrite (-n), not both\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args, base);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(has(r.err, c.err)) << r.err;
        if (c.out.empty())
            EXPECT_EQ(r.out, "");
        else
            EXPECT_TRUE(has(r.out, c.out)) << r.out;
    }
    EXPECT_EQ(names(base), std::vector<std::string>{"holiday.mpg"}) << "nothing was made";
    fs::remove_all(base);
}

// The new spellings and the old give the same run: the plans of --dry-run are equal.
TEST(CliConventions, NewAndOldSpellingsMakeTheSamePlan)
{
    const fs::path out = testenv::freshDir("conventions-plan");
    const QString ntsc = q(testenv::disc("ntsc43"));
    const QStringList spellings[] = {
        {"convert", "--drive", ntsc, "--chain", "2", "--audio", "1", "--type", "SVCD", "--output", "image", "--folder",
         q(out), "--name", "F", "--dry-run"},
        {"convert", ntsc, "-c", "2", "-a", "1", "-t", "SVCD", "--make", "image", "-o", q(out), "--name", "F",
         "--dry-run"},
        {"convert", "-i", ntsc, "--chain=2", "--audio=1", "--type=SVCD", "--make=image", "--folder=" + q(out),
         "--name=F", "--dry-run"},
    };
    std::string first;
    for (const QStringList &args : spellings) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.out, "Step 6: Creating Bin/Cue Files")) << r.out;
        // Each run has a scratch folder of its own (/tmp/tarnwick-XXXXXX).
        const std::string plan = std::regex_replace(r.out, std::regex("/tarnwick-[A-Za-z0-9]{6}/"), "/SCRATCH/");
        if (first.empty())
            first = plan;
        EXPECT_EQ(plan, first);
    }
    fs::remove_all(out);
}

namespace {

// tarnwick-cli on a pseudo-terminal (standard input, output and error), answering `answer` to
// "Overwrite? [y/N] " when it asks. Its exit status and all it wrote.
Result onTerminal(const QStringList &args, const std::string &answer, bool &asked)
{
    asked = false;
    std::vector<std::string> argv = {(app() / "tarnwick-cli").string()};
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    const std::string configDir = config().string();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::unsetenv("TARNWICK_DRIVES");
        ::setenv("LC_ALL", "C", 1);
        ::setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
        std::vector<char *> cargs;
        cargs.reserve(argv.size() + 1);
        for (auto &a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    Result r;
    if (pid < 0)
        return r;
    const std::string question = "Overwrite? [y/N] ";
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 300000) <= 0)
            break;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break; // EIO: the program has ended
        r.err.append(buf, static_cast<size_t>(n));
        if (!asked && has(r.err, question)) {
            asked = true;
            const std::string line = answer + "\n";
            EXPECT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

// Progress goes to standard error and standard output holds only the result; files that would be
// replaced are replaced with -y, kept with -n, and on a terminal without either the user is asked.
TEST(CliConventions, ProgressOnStandardErrorAndTheQuestionBeforeReplacing)
{
    const fs::path out = testenv::freshDir("conventions-run");
    const QStringList args = {"convert", q(testenv::disc("pal169")), "--make", "rip", "-o", q(out), "--name", "F"};
    Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.rfind("Process Complete, Your new Vob File(s) are located in ", 0) == 0) << r.out;
    EXPECT_FALSE(has(r.out, "Step")) << r.out;
    EXPECT_TRUE(has(r.err, "Step 1: Ripping Files With vStrip\n")) << r.err;
    EXPECT_TRUE(has(r.err, "Step 1: Ripping Files With vStrip: DONE\n")) << r.err;
    const auto made = fs::last_write_time(out / "F_1.vob");

    // Not on a terminal: refused without -y, as with -n.
    for (const char *flag : {"", "-n", "--no-overwrite"}) {
        SCOPED_TRACE(flag);
        r = run(QStringList(args) << QString(flag).split(' ', Qt::SkipEmptyParts));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "these files exist and would be replaced (give --overwrite to replace them):")) << r.err;
        EXPECT_FALSE(has(r.err, "Overwrite?")) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(fs::last_write_time(out / "F_1.vob"), made);

    // On a terminal: asked; no (or just Return) keeps the files, yes replaces them; -n is not asked.
    bool asked = false;
    r = onTerminal(args, "", asked);
    EXPECT_TRUE(asked) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    r = onTerminal(QStringList(args) << "-n", "y", asked);
    EXPECT_FALSE(asked) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(fs::last_write_time(out / "F_1.vob"), made);
    r = onTerminal(args, "y", asked);
    EXPECT_TRUE(asked) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Process Complete")) << r.err;
    EXPECT_NE(fs::last_write_time(out / "F_1.vob"), made);

    r = run(QStringList(args) << "-y"
                              << "--quiet");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    fs::remove_all(out);
}
