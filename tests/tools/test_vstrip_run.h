// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as an argument vector (no shell) and collects its output, for the tool tests.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child is handed a copy of this process's environment, read through environ, with the extra
// entries added after it.
extern char **environ;

namespace tooltest {

// exitCode stays -1 when the program could not be started at all.
struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
inline std::string readAll(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs `argv` (argv[0] is the program path) with optional extra environment entries.
inline RunResult run(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv = {},
                     const std::filesystem::path &cwd = {})
{
    RunResult r;
    // mkstemp replaces the XXXXXX in place, so the names must be writable arrays. Output goes to
    // files rather than pipes, so the child cannot block on a full pipe while the parent sits in
    // waitpid.
    char outName[] = "/tmp/tooltest-out-XXXXXX";
    char errName[] = "/tmp/tooltest-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    // posix_spawn takes non-const char pointers; the strings in argv outlive the call, so pointing
    // into them is enough.
    for (auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.push_back(*e);
    // Extra entries come after the inherited ones, so a name that is already set appears twice in
    // the child's environment.
    for (auto &e : extraEnv)
        envStore.push_back(e);
    std::vector<char *> env;
    env.reserve(envStore.size() + 1);
    for (auto &e : envStore)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // In the child, standard output and standard error become the two temporary files.
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    // addchdir_np is a glibc extension; the child changes directory only when a cwd is given.
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a usable path.
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), env.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
        // gives 137.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        r.err = "cannot start " + argv[0];
    }
    posix_spawn_file_actions_destroy(&fa);
    close(outFd);
    close(errFd);
    r.out = readAll(outName);
    // Appended, so after a failed start the "cannot start" text comes before anything in the error
    // file.
    r.err += readAll(errName);
    unlink(outName);
    unlink(errName);
    return r;
}

// Splits on '\n' and drops one trailing '\r'. A final newline adds no empty entry, and empty text
// gives an empty vector.
inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream s(text);
    std::string l;
    while (std::getline(s, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        v.push_back(l);
    }
    return v;
}

} // namespace tooltest
