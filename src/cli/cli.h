// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli: a headless front end to the same scan, job and run as the desktop program. Each
// subcommand lives in its own source file and registers itself here:
//
//   static const bool registered = tw::cli::Register({"scan", "scan the disc ...", runScan});
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux_platform.h"

namespace tw::cli {

struct Subcommand {
    std::string name;
    std::string summary; // one line for the usage text
    // Arguments after the subcommand's name; returns the exit status.
    std::function<int(const std::vector<std::string> &args)> run;
};

bool Register(Subcommand command);
// Every registered subcommand by its name.
const std::map<std::string, Subcommand> &Subcommands();

// The discs of --drive (absolute paths) come first in the drive search, before those already in
// TARNWICK_DRIVES.
void PutDrivesFirst(const std::vector<std::string> &drives);

// The desktop of a terminal: message boxes go to standard error (one line per line of the
// message), dialogs answer "cancelled", nothing is opened.
class CliDesktop : public Desktop {
public:
    void messageBox(const std::string &text, const std::string &title = "Tarnwick") override;
    // Nobody is asked on the command line: the answer is No.
    bool askYesNo(const std::string &text, const std::string &title = "Tarnwick") override;
    std::string browseForFolder(const std::string &title, const std::string &startFolder) override;
    std::string openFileDialog(const std::string &title, const std::string &filter) override;
    void navigate(const std::string &target) override;
    std::vector<std::string> messages; // every message shown, in order
};

} // namespace tw::cli
