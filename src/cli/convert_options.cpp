// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/convert_options.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "common/disc_image.h"
#include "run/file_name.h"

namespace tw::cli {

// Every message built by usageError, and the error of CheckListChoice, ends with these two lines.
const char *const kConvertUsageHint = "usage: tarnwick-cli convert [--drive FOLDER | --info FILE] [options]\n"
                                      "'tarnwick-cli convert --help' lists the options and their values.\n";

namespace {

namespace fs = std::filesystem;

// Resolves against the current folder and folds '.', '..' and doubled separators, so "out/../x"
// run from /home/u gives "/home/u/x"; the path need not exist.
std::string absolute(const std::string &path)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

// Strips only spaces, not tabs or newlines, from both ends, and an all-space or empty string gives
// "". For "  74 ", b is 2 and the last non-space is at 3, so 3 - 2 + 1 = 2 characters give "74".
std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Both whole strings must match apart from letter case, so "pal" equals "PAL" but "pa" does not.
bool sameText(const std::string &a, const std::string &b)
{
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// One option with a fixed set of values: short forms first, then the window's texts. A value
// matches without regard to case and to outer blanks and is given back in the window's words.
struct Choice {
    std::string shortForm; // "" when the option has none for this value
    std::string text;      // the window's text
};

struct ChoiceOption {
    const char *name;
    std::vector<Choice> choices;
};

// Built on the first call and shared after that. takeChoices maps each name here to its field by a
// chain of comparisons whose last branch is the --output field, so a name added here needs its own
// branch there.
const std::vector<ChoiceOption> &choiceOptions()
{
    static const std::vector<ChoiceOption> options = {
        {"--format", {{"", "PAL"}, {"", "NTSC"}}},
        {"--aspect",
         {{"", "1:1 (VGA)"},
          {"", "16:9 625 line (PAL)"},
          {"", "16:9 525 line (NTSC)"},
          {"", "4:3 625 line (PAL)"},
          {"", "4:3 525 line (NTSC)"},
          {"", "4:3 Display"},
          {"", "16:9 Display"},
          {"", "2.11:1 Display"}}},
        {"--quality",
         {{"lowest", "Lowest Quality (Very Fast)"},
          {"low", "Low Quality (fast)"},
          {"normal", "Normal"},
          {"high", "High Quality (Slow)"},
          {"highest", "Highest Quality (Very Slow)"},
          {"motion", "Motion estimate search (fast)"}}},
        {"--type", {{"", "VCD"}, {"", "XVCD"}, {"", "SVCD"}, {"", "XSVCD"}, {"", "DVD"}}},
        {"--cd-type", {{"74", "74min 650MB CD-R"}, {"80", "80min 700MB CD-R"}, {"99", "99min 870MB CD-R"}}},
        {"--cd-amount", {{"", "1"}, {"", "2"}, {"", "3"}, {"", "4"}, {"", "5"}}},
        {"--split",
         {{"none", "No Split (1 File Output)"},
          {"74", "74min 650MB CD-R"},
          {"80", "80min 700MB CD-R"},
          {"99", "99min 870MB CD-R"}}},
        {"--output", {{"mpeg", "Make MPEG Files"}, {"image", "Make Bin/Cue Image"}, {"rip", "Only Rip Vob's"}}},
    };
    return options;
}

// "a, b or c" of the values a user may give: each short form, and the window's text where
// there is no short form.
std::string choiceList(const ChoiceOption &o)
{
    // For --cd-type the result is "74", "80" or "99" (or the window's text); for --format it is
    // just "PAL" or "NTSC".
    std::vector<std::string> shown;
    for (const Choice &c : o.choices)
        shown.push_back(c.shortForm.empty() ? c.text : c.shortForm);
    std::string s;
    for (size_t i = 0; i < shown.size(); ++i) {
        // " or " goes before the last value and ", " before the others; a single value gets no
        // separator.
        if (i)
            s += i + 1 == shown.size() ? " or " : ", ";
        s += "\"" + shown[i] + "\"";
    }
    // The hint about the window's text is added only when some value has a short form. Otherwise
    // the list already shows the window's texts.
    bool anyShort = false;
    for (const Choice &c : o.choices)
        anyShort = anyShort || !c.shortForm.empty();
    if (anyShort)
        s += " (or the window's text)";
    return s;
}

std::string usageError(const std::string &text)
{
    return "tarnwick-cli convert: " + text + "\n" + kConvertUsageHint;
}

// For --format "pal2" this gives: tarnwick-cli convert: --format "pal2": not one of "PAL" or
// "NTSC", a newline, then the hint.
std::string badValue(const std::string &option, const std::string &value, const std::string &choices)
{
    return usageError(option + " \"" + value + "\": not one of " + choices);
}

// Each argument into its place: flags, valued options (each at most once), --drive folders.
bool readArguments(const std::vector<std::string> &args, ConvertOptions &o, std::string &error)
{
    // Each name here other than --drive needs its own branch in the slot chain below, whose last
    // branch is --output.
    static const char *valued[] = {"--drive",  "--info",    "--chain", "--audio",   "--format",
                                   "--aspect", "--quality", "--type",  "--cd-type", "--cd-amount",
                                   "--split",  "--folder",  "--name",  "--output"};
    static const char *flags[] = {"--keep-temp", "--verbose", "--quiet", "--overwrite", "--dry-run", "--help", "-h"};
    // Flags may repeat without error; "--help" and "-h" both set help.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (std::find_if(std::begin(flags), std::end(flags), [&](const char *f) { return a == f; }) !=
            std::end(flags)) {
            if (a == "--keep-temp")
                o.keepTemp = true;
            else if (a == "--verbose")
                o.verbose = true;
            else if (a == "--quiet")
                o.quiet = true;
            else if (a == "--overwrite")
                o.overwrite = true;
            else if (a == "--dry-run")
                o.dryRun = true;
            else
                o.help = true;
            continue;
        }
        const bool takesValue = std::find_if(std::begin(valued), std::end(valued),
                                             [&](const char *v) { return a == v; }) != std::end(valued);
        if (!takesValue) {
            // There are no positional arguments. A word starting with '-' is reported as an
            // unknown option and any other word as an unexpected argument.
            error = usageError((a.rfind('-', 0) == 0 ? "unknown option \"" : "unexpected argument \"") + a + "\"");
            return false;
        }
        // The next argument is always taken as the value, even when it starts with '-', so "--name
        // --quiet" names the output "--quiet".
        if (i + 1 >= args.size()) {
            error = usageError(a + " needs a value");
            return false;
        }
        const std::string &v = args[++i];
        // --drive may be given more than once; each path is made absolute and kept in the order
        // given.
        if (a == "--drive") {
            o.drives.push_back(absolute(v));
            continue;
        }
        std::optional<std::string> *slot = a == "--info"        ? &o.info
                                           : a == "--chain"     ? &o.chain
                                           : a == "--audio"     ? &o.audio
                                           : a == "--format"    ? &o.format
                                           : a == "--aspect"    ? &o.aspect
                                           : a == "--quality"   ? &o.quality
                                           : a == "--type"      ? &o.type
                                           : a == "--cd-type"   ? &o.cdType
                                           : a == "--cd-amount" ? &o.cdAmount
                                           : a == "--split"     ? &o.split
                                           : a == "--folder"    ? &o.folder
                                           : a == "--name"      ? &o.name
                                                                : &o.output;
        // A second occurrence is refused even when it repeats the same value.
        if (slot->has_value()) {
            error = usageError(a + " is given twice");
            return false;
        }
        *slot = v;
    }
    return true;
}

// Options that exclude each other.
bool checkCombinations(const ConvertOptions &o, std::string &error)
{
    if (o.quiet && o.verbose) {
        error = usageError("give --quiet or --verbose, not both");
        return false;
    }
    if (o.info && !o.drives.empty()) {
        error = usageError("give --drive or --info, not both");
        return false;
    }
    return true;
}

// Values with fixed choices: a short form or the window's text (letter case ignored) becomes the
// window's text.
bool takeChoices(ConvertOptions &o, std::string &error)
{
    for (const ChoiceOption &co : choiceOptions()) {
        std::optional<std::string> &slot = co.name == std::string("--format")      ? o.format
                                           : co.name == std::string("--aspect")    ? o.aspect
                                           : co.name == std::string("--quality")   ? o.quality
                                           : co.name == std::string("--type")      ? o.type
                                           : co.name == std::string("--cd-type")   ? o.cdType
                                           : co.name == std::string("--cd-amount") ? o.cdAmount
                                           : co.name == std::string("--split")     ? o.split
                                                                                   : o.output;
        // An option left out stays empty here, so its value is chosen later from the input.
        if (!slot)
            continue;
        const std::string v = trimmed(*slot);
        const Choice *found = nullptr;
        // Within each option no two choices share a short form or a text, so at most one choice
        // matches.
        for (const Choice &c : co.choices)
            if ((!c.shortForm.empty() && sameText(v, c.shortForm)) || sameText(v, c.text))
                found = &c;
        if (!found) {
            // The message quotes the value as the user typed it, before trimming.
            error = badValue(co.name, *slot, choiceList(co));
            return false;
        }
        // The slot now holds the window's text: --quality " HIGH " trims to "HIGH", matches the
        // short form "high" and becomes "High Quality (Slow)".
        slot = found->text;
    }

    return true;
}

// Paths made absolute; a name the run's file-name check would refuse for more than its length.
bool takePathsAndName(ConvertOptions &o, std::string &error)
{
    // Paths are made absolute only after the help check, so CheckConvertPaths always receives
    // absolute paths.
    if (o.info)
        o.info = absolute(*o.info);
    if (o.folder)
        o.folder = absolute(*o.folder);
    if (o.name) {
        // The checks use the trimmed name, but o.name keeps the value as typed.
        const std::string n = trimmed(*o.name);
        if (n.empty()) {
            error = usageError("--name is empty");
            return false;
        }
        // A name that is only too long is refused by the run's own file-name check, with its reason.
        if (!IsPlainFileName(n) && n.size() <= kMaxFileNameBytes) {
            error =
                usageError("--name \"" + *o.name +
                           "\": a name may not hold '/', '..' or control characters (give the folder with --folder)");
            return false;
        }
    }
    return true;
}

} // namespace

// The checks stop at the first failure. Options read before it may already be converted.
bool ParseConvertOptions(const std::vector<std::string> &args, ConvertOptions &o, std::string &error)
{
    if (!readArguments(args, o, error))
        return false;
    // With --help no other check runs, so "--help" works next to any wrong option or value.
    if (o.help)
        return true;
    return checkCombinations(o, error) && takeChoices(o, error) && takePathsAndName(o, error);
}

bool CheckConvertPaths(const ConvertOptions &o, std::string &error)
{
    const std::string me = "tarnwick-cli convert: ";
    // With an error code, a failing file-system query counts as "not there" instead of throwing.
    std::error_code ec;
    // A drive is a folder, a file in one (VIDEO_TS.IFO), an ISO image or a place inside one.
    for (const std::string &d : o.drives) {
        // A path that fs::exists rejects may still pass through discPathExists. The message says
        // "folder" even when the drive is a file.
        if (!fs::exists(d, ec) && !discPathExists(d)) {
            error = me + "--drive \"" + d + "\": the folder does not exist.\n";
            return false;
        }
    }
    // is_regular_file follows symbolic links, so a link to a file passes.
    if (o.info && !fs::is_regular_file(*o.info, ec)) {
        error = me + "--info \"" + *o.info + "\": the file does not exist.\n";
        return false;
    }
    if (o.folder && !fs::is_directory(*o.folder, ec)) {
        error = me + "--folder \"" + *o.folder + "\": the folder does not exist.\n";
        return false;
    }
    return true;
}

bool CheckListChoice(const std::string &option, const std::string &value, const std::vector<std::string> &items,
                     std::string &resolved, std::string &error)
{
    const std::string v = trimmed(value);
    // A blank entry is taken as typed: the run then says that nothing is chosen.
    if (v.empty()) {
        resolved = value;
        return true;
    }
    // Only all-digit values shorter than 6 characters count as numbers, so stoul cannot overflow.
    // "3" picks the third entry and "007" picks the seventh.
    const bool number = !v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos;
    // A number needs a list to count in, so it is refused when there is none. Any other text is
    // kept untrimmed.
    if (items.empty()) {
        if (number) {
            error =
                usageError(option + " \"" + value + "\": the input has no list to pick from; give the entry itself");
            return false;
        }
        resolved = value;
        return true;
    }
    // "0", or a number above the list's length, falls through to the error below.
    if (number) {
        const size_t n = std::stoul(v);
        if (n >= 1 && n <= items.size()) {
            resolved = items[n - 1];
            return true;
        }
    } else {
        // The trimmed entry must equal the trimmed value exactly, letter case included. resolved
        // gets the entry as listed, untrimmed.
        for (const std::string &item : items)
            if (trimmed(item) == v) {
                resolved = item;
                return true;
            }
    }
    // With entries "a" and "b" this reads "1 to 2:" followed by the lines "  1  a" and "  2  b".
    std::string choices = "1 to " + std::to_string(items.size()) + ":";
    for (size_t i = 0; i < items.size(); ++i)
        choices += "\n  " + std::to_string(i + 1) + "  " + items[i];
    error = "tarnwick-cli convert: " + option + " \"" + value + "\": not one of " + choices + "\n" + kConvertUsageHint;
    return false;
}

} // namespace tw::cli
