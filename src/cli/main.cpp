// tarnwick-cli: the subcommand dispatcher.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "cli/cli.h"

namespace tw::cli {

namespace {

std::map<std::string, Subcommand> &registry()
{
    static std::map<std::string, Subcommand> r;
    return r;
}

void usage(std::FILE *to)
{
    std::fprintf(to, "usage: tarnwick-cli <command> [options]\n\ncommands:\n");
    for (const auto &[name, c] : registry())
        std::fprintf(to, "  %-10s %s\n", name.c_str(), c.summary.c_str());
    std::fprintf(to, "\n'tarnwick-cli <command> --help' describes a command's options.\n");
}

} // namespace

bool Register(Subcommand command)
{
    registry()[command.name] = std::move(command);
    return true;
}

void CliDesktop::messageBox(const std::string &text, const std::string &)
{
    messages.push_back(text);
    std::string t = text;
    for (auto &c : t)
        if (c == '\r')
            c = '\n';
    std::cerr << t << std::endl;
}

bool CliDesktop::askYesNo(const std::string &, const std::string &)
{
    return false;
}
std::string CliDesktop::browseForFolder(const std::string &, const std::string &)
{
    return {};
}
std::string CliDesktop::openFileDialog(const std::string &, const std::string &)
{
    return {};
}
void CliDesktop::navigate(const std::string &) {}

void PutDrivesFirst(const std::vector<std::string> &drives)
{
    if (drives.empty())
        return;
    std::string list;
    for (const auto &d : drives)
        list += (list.empty() ? "" : ":") + d;
    if (const char *old = std::getenv("TARNWICK_DRIVES"); old && *old)
        list += std::string(":") + old;
    ::setenv("TARNWICK_DRIVES", list.c_str(), 1);
}

} // namespace tw::cli

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto &commands = tw::cli::registry();
    if (argc < 2) {
        tw::cli::usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        tw::cli::usage(stdout);
        return 0;
    }
    const auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "tarnwick-cli: unknown command '%s'\n\n", name.c_str());
        tw::cli::usage(stderr);
        return 2;
    }
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}
