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
    bool overwrite = false;
    bool dryRun = false;
    bool help = false;
};

// Reads the arguments after "convert". False with `error` set (a whole message, ending with the
// short usage hint) on a usage error; paths are made absolute against the current folder.
bool ParseConvertOptions(const std::vector<std::string> &args, ConvertOptions &options, std::string &error);

// Checks the paths of the options: every --drive and --folder a folder, --info a file. False with `error` set
// ("tarnwick-cli convert: --folder "/x": the folder does not exist.") otherwise: a refusal (exit status 1), not a usage
// error.
bool CheckConvertPaths(const ConvertOptions &options, std::string &error);

// Checks a --chain or --audio value against the list the scan made: a number from 1 to the
// list's length, or one of its entries. With an empty list (an info file's input) an entry is
// taken as it is typed, and so is a blank one (the run then says that nothing is chosen). On success `resolved` is the
// entry.
bool CheckListChoice(const std::string &option, const std::string &value, const std::vector<std::string> &items,
                     std::string &resolved, std::string &error);

// The two lines printed after a usage error.
extern const char *const kConvertUsageHint;

} // namespace tw::cli
