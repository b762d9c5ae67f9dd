// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli: the subcommand dispatcher.
#include <QCoreApplication>
#include <cstdio>

#include "cli/cli.h"

namespace {

void usage(std::FILE *to)
{
    std::fprintf(to, "usage: tarnwick-cli <command> [options]\n\ncommands:\n");
    for (const auto &[name, c] : tw::cli::Subcommands())
        std::fprintf(to, "  %-10s %s\n", name.c_str(), c.summary.c_str());
    std::fprintf(to, "\n'tarnwick-cli <command> --help' describes a command's options.\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object is created before any subcommand runs.
    QCoreApplication app(argc, argv);
    const auto &commands = tw::cli::Subcommands();
    // A missing command prints the usage on standard error with status 2.
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    // Help goes to standard output with status 0.
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    const auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "tarnwick-cli: unknown command '%s'\n\n", name.c_str());
        usage(stderr);
        return 2;
    }
    // The command gets only the arguments after its name, and its result becomes the exit status.
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}
