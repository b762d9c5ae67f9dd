// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of tarnwick-cli and what they share: the registry, the terminal's desktop and
// the --drive folders.
#include <cstdlib>
#include <iostream>

#include "cli/cli.h"

namespace tw::cli {

namespace {

std::map<std::string, Subcommand> &registry()
{
    // A function-local static is built on first use, so Register calls made during other files'
    // static initialization, such as scan's, find the map ready.
    static std::map<std::string, Subcommand> r;
    return r;
}

} // namespace

bool Register(Subcommand command)
{
    // A second command with the same name replaces the first.
    registry()[command.name] = std::move(command);
    return true;
}

const std::map<std::string, Subcommand> &Subcommands()
{
    return registry();
}

// Each message is kept, and '\r', which joins lines within a message, is printed as a newline.
void CliDesktop::messageBox(const std::string &text, const std::string &)
{
    messages.push_back(text);
    std::string t = text;
    for (auto &c : t)
        if (c == '\r')
            c = '\n';
    std::cerr << t << std::endl;
}

// No one can answer on the terminal, so the answer is no, and the dialogs below return "".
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

// With drives {/a, /b} and TARNWICK_DRIVES "/c", the variable becomes "/a:/b:/c".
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
