// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program (no shell) and capturing what it prints, for the dvd2avi and TMPGEnc tests.
#pragma once
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tooltest {

struct Run {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Starts `args` (args[0] the program) with its output going to files in `scratch`; returns the pid.
inline pid_t start(const std::vector<std::string> &args, const std::filesystem::path &scratch,
                   const std::filesystem::path &cwd = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        int o = ::open((scratch / "stdout.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        int e = ::open((scratch / "stderr.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        dup2(o, 1);
        dup2(e, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        argv.reserve(args.size() + 1);
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline Run finish(pid_t pid, const std::filesystem::path &scratch)
{
    Run r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = slurp(scratch / "stdout.txt");
    r.err = slurp(scratch / "stderr.txt");
    return r;
}

inline Run run(const std::vector<std::string> &args, const std::filesystem::path &scratch,
               const std::filesystem::path &cwd = {})
{
    return finish(start(args, scratch, cwd), scratch);
}

// Standard output of a helper program such as ffprobe (stderr discarded).
inline std::string output(const std::vector<std::string> &args, const std::filesystem::path &scratch)
{
    return run(args, scratch).out;
}

} // namespace tooltest
