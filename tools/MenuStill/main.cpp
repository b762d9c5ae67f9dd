// SPDX-License-Identifier: GPL-3.0-or-later
// MenuStill: the menu picture of a Video CD with several titles, as a segment item for vcdxbuild.
// See options.cpp (helpText) for the command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/casefold.h"
#include "common/progress.h"
#include "common/regular_file.h"
#include "common/safe_output.h"
#include "menu_still.h"
#include "options.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string &msg, int code)
{
    std::fflush(stdout);
    std::fprintf(stderr, "MenuStill: %s\n", msg.c_str());
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    menustill::Options opt;
    std::string error;
    if (args.empty()) {
        std::fputs(menustill::helpText(), stderr);
        return 2;
    }
    if (!menustill::parseOptions(args, opt, error))
        return fail(error + " (see MenuStill --help)", 2);
    if (opt.help) {
        std::fputs(menustill::helpText(), stdout);
        return 0;
    }

    const fs::path output = tw::resolveCaseBlind(opt.output);
    std::error_code ec;
    fs::path dir = output.parent_path();
    if (dir.empty())
        dir = ".";
    if (!fs::is_directory(dir, ec))
        return fail("output folder not found: " + dir.string(), 1);
    if (fs::is_directory(output, ec))
        return fail("output is a folder: " + output.string(), 1);
    for (const auto &t : opt.titles) {
        if (const std::string why = tw::notRegularFile(t.file); !why.empty())
            return fail("the title " + t.file + " " + why, 1);
        if (fs::equivalent(t.file, output, ec))
            return fail("the output would overwrite the title " + t.file, 1);
    }

    tw::Progress progress;
    progress.report(0);
    std::vector<uint8_t> segment;
    if (!menustill::makeMenuStill(opt, segment, error, [&](double f) { progress.report(f * 0.99); }))
        return fail(error, 1);

    // Written where no one else can reach it and named when whole (a link there is replaced).
    tw::SafeOutput file;
    if (!file.create(output, error) || !file.write(segment.data(), segment.size(), error) || !file.commit(error))
        return fail(error, 1);
    progress.report(1);
    return 0;
}
