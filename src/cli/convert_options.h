// SPDX-License-Identifier: GPL-3.0-or-later
// The options of `tarnwick-cli convert`, read and checked before any work is done: every value
// must be one of the choices the help lists, every path must be there. A wrong value is a
// usage error (exit status 2) whose message names the option, the value and the choices.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tw::cli {

struct ConvertOptions {
    std::vector<std::string> drives; // --drive folders, absolute
    // Each value as the window writes it (short forms such as "74" or "image" expanded).
    std::optional<std::string> info, chain, audio, format, aspect, quality, type, cdType, cdAmount, split, folder, name,
        output;
    bool keepTemp = false;
    bool verbose = false;
    bool quiet = false;
    bool overwrite = false;   // -y, --overwrite
    bool noOverwrite = false; // -n, --no-overwrite
    bool dryRun = false;
    bool help = false;
    std::string outputOption = "--output"; // how the output kind was asked for: --output or --make
};

// The ordinary forms of a command line turned into the long ones the option readers take:
// "--opt=value" into "--opt" "value"; -i INPUT, -o FOLDER, -t TYPE, -c CHAIN, -a AUDIO, -y, -n
// and -h into --drive or --info, --folder, --type, --chain, --audio, --overwrite, --no-overwrite
// and --help; a bare argument is the input too. An input naming an info file (".twk") is --info,
// any other --drive. A value is never read as an option.
std::vector<std::string> LongForms(const std::vector<std::string> &args);

// Reads the arguments after "convert". False with `error` set (a whole message, ending with the
// short usage hint) on a usage error; paths are made absolute against the current folder.
bool ParseConvertOptions(const std::vector<std::string> &args, ConvertOptions &options, std::string &error);

// Checks the paths of the options before any work: every --drive a DVD-Video (a folder, a file in its VIDEO_TS or an
// ISO image), --info a file, --folder a folder. False with `error` set ("tarnwick-cli convert: --folder "/x": the
// folder does not exist.") otherwise: a usage error (exit status 2). A path given on the command line is never
// replaced by another disc.
bool CheckConvertPaths(const ConvertOptions &options, std::string &error);

// Checks one --drive path of `command` ("convert", "scan"): there, and a DVD-Video.
bool CheckDrivePath(const std::string &command, const std::string &drive, std::string &error);

// Checks a --chain or --audio value against the list the scan made: a number from 1 to the
// list's length, or one of its entries. With an empty list (an info file's input) an entry is
// taken as it is typed, and so is a blank one (the run then says that nothing is chosen). On success `resolved` is the
// entry.
bool CheckListChoice(const std::string &option, const std::string &value, const std::vector<std::string> &items,
                     std::string &resolved, std::string &error);

// The two lines printed after a usage error.
extern const char *const kConvertUsageHint;

} // namespace tw::cli
