// SPDX-License-Identifier: GPL-3.0-or-later
// besweet: converts the chosen audio stream of DVD-Video material to WAV or AC3.
// See options.cpp (helpText) for the command line.
#include "convert.h"
#include "input.h"
#include "options.h"

#include "common/casefold.h"
#include "common/safe_output.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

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

    // The output replaces a file of the same name in any letter case; it is written where no
    // other program can reach it and takes its name only when complete (common/safe_output.h).
    const fs::path output = tw::resolveCaseBlind(opt.output);
    std::error_code ec;
    fs::path dir = output.parent_path();
    if (dir.empty())
        dir = ".";
    if (!fs::is_directory(dir, ec))
        return fail("output folder not found: " + dir.string(), 1);
    if (fs::is_directory(fs::symlink_status(output, ec)))
        return fail("output is a folder: " + output.string(), 1);
    // (a link of the output's name is replaced, not followed: only the file itself counts)
    for (const auto &f : files) {
        if (!fs::is_symlink(output, ec) && fs::equivalent(f, output, ec))
            return fail("the output would overwrite the input " + f, 1);
    }
    tw::SafeOutput file;
    if (!file.create(output, error))
        return fail(error, 1);
    const int rc = besweet::convert(opt, files, file.writePath(), error);
    if (rc != 0)
        return fail(error, rc); // the unfinished file goes with `file`
    if (!file.commit(error))
        return fail(error, 1);
    return 0;
}
