// besweet: converts the chosen audio stream of DVD-Video material to WAV or AC3.
// See options.cpp (helpText) for the command line.
#include "convert.h"
#include "input.h"
#include "options.h"

#include "common/casefold.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The temporary output, removed when the program is stopped by a signal.
char g_tempPath[4096];
std::atomic<bool> g_haveTemp{false};

void onSignal(int sig)
{
    if (g_haveTemp.load())
        ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

int fail(const std::string &msg, int code)
{
    std::fflush(stdout);
    std::fprintf(stderr, "besweet: %s\n", msg.c_str());
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    besweet::Options opt;
    std::string error;
    if (args.empty()) {
        std::fputs(besweet::helpText(), stderr);
        return 2;
    }
    if (!besweet::parseOptions(args, opt, error))
        return fail(error + " (see besweet --help)", 2);
    if (opt.help) {
        std::fputs(besweet::helpText(), stdout);
        return 0;
    }

    std::vector<std::string> files;
    if (!besweet::resolveInputFiles(opt.input, files, error))
        return fail(error, 1);

    // The output replaces a file of the same name in any letter case; it is written under a
    // temporary name in the same folder and renamed only when complete.
    const fs::path output = tw::resolveCaseBlind(opt.output);
    std::error_code ec;
    fs::path dir = output.parent_path();
    if (dir.empty())
        dir = ".";
    if (!fs::is_directory(dir, ec))
        return fail("output folder not found: " + dir.string(), 1);
    if (fs::is_directory(output, ec))
        return fail("output is a folder: " + output.string(), 1);
    for (const auto &f : files) {
        if (fs::equivalent(f, output, ec))
            return fail("the output would overwrite the input " + f, 1);
    }
    const fs::path temp = dir / ("." + output.filename().string() + ".besweet-" + std::to_string(::getpid()) + ".part");
    if (temp.string().size() >= sizeof g_tempPath)
        return fail("output path too long: " + output.string(), 1);
    std::strcpy(g_tempPath, temp.c_str());
    g_haveTemp = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(sig, onSignal);

    const int rc = besweet::convert(opt, files, temp.string(), error);
    if (rc != 0) {
        fs::remove(temp, ec);
        g_haveTemp = false;
        return fail(error, rc);
    }
    fs::rename(temp, output, ec);
    g_haveTemp = false;
    if (ec) {
        fs::remove(temp, ec);
        return fail("cannot rename the finished output to " + output.string() + ": " + ec.message(), 1);
    }
    return 0;
}
