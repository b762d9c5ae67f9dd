// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli scan: scans the disc like the Scan DVD button and prints what the window shows,
// or with --json the whole scan (docs/scan-json.md).
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/convert_options.h"
#include "encode/bitrates.h"
#include "scan/disc_scan.h"
#include "scan/disc_scan_json.h"
#include "scan/entries.h"

namespace tw::cli {

namespace {

const char *kScanHelp =
    "usage: tarnwick-cli scan [--drive DISC]... [--type TYPE] [--cd-type SIZE] [--cd-amount N] [--json]\n"
    "\n"
    "Scans the first drive that holds a DVD-Video disc (mounted optical drives, then the folders\n"
    "in TARNWICK_DRIVES) like the Scan DVD button and prints the result:\n"
    "\n"
    "  Chain: * VTS(01) PRG(1) 00:00:20.00 {20}     one line per program chain, '*' the chosen one\n"
    "  Audio: * 1. 0xBD 0x80 AC3 2ch 48kHz en       one line per audio track, '*' the chosen one\n"
    "  Video Format: PAL\n"
    "  Aspect Ratio: 16:9 625 line (PAL)\n"
    "  File Name: <the disc's volume label>\n"
    "  Video Bitrate: 1150\n"
    "  Audio Bitrate: 224\n"
    "\n"
    "Options:\n"
    "  --drive DISC      take DISC as a drive, before TARNWICK_DRIVES: a DVD-Video folder (the\n"
    "                    folder holding VIDEO_TS, VIDEO_TS itself or its VIDEO_TS.IFO) or an\n"
    "                    ISO image, read in place; may be given more than once\n"
    "  --type TYPE       encoding type for the bitrates: VCD, XVCD, SVCD, XSVCD or DVD (VCD)\n"
    "  --cd-type SIZE    CD size for XVCD/XSVCD: 74, 80, 99 or the window's text (74)\n"
    "  --cd-amount N     number of CDs for XVCD/XSVCD, 1 to 5 (1)\n"
    "  --json            print the whole scan as one JSON object instead: every chain described\n"
    "                    (picture, audio and subpicture streams, chapters); see docs/scan-json.md\n"
    "\n"
    "Exit status: 0 when the disc gave chains; 1 with the message on standard error otherwise;\n"
    "2 for a usage error.\n";

// The defaults match the defaults shown in parentheses in the help.
struct ScanOptions {
    std::vector<std::string> drives;
    EncoderType type = EncoderType::VCD;
    CdSize cdSize = CdSize::Min74;
    int cdCount = 1;
    bool json = false;
};

// The options; false with the message of a usage error.
bool readScanOptions(const std::vector<std::string> &args, ScanOptions &o, bool &help, std::string &error)
{
    // --type, --cd-type and --cd-amount are collected in rest and read by convert's parser, so the
    // values, checks and errors match convert's.
    ConvertOptions choices; // --type, --cd-type and --cd-amount take the values convert takes
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Help returns at once; the rest of the arguments are not checked.
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        if (a == "--json") {
            o.json = true;
            continue;
        }
        const bool takesValue = a == "--drive" || a == "--type" || a == "--cd-type" || a == "--cd-amount";
        // Both an unknown option and a missing value print the whole help after the message.
        if (!takesValue || i + 1 >= args.size()) {
            error = "tarnwick-cli scan: " + std::string(takesValue ? "missing value for" : "unknown option") + " '" +
                    a + "'\n\n" + kScanHelp;
            return false;
        }
        if (a == "--drive")
            o.drives.push_back(
                QDir::cleanPath(QFileInfo(QString::fromStdString(args[i + 1])).absoluteFilePath()).toStdString());
        else
            rest.insert(rest.end(), {a, args[i + 1]});
        ++i;
    }
    if (!ParseConvertOptions(rest, choices, error)) {
        // The text from the first ':' is kept after the scan prefix, then only the first line,
        // with a scan hint in place of convert's. For example, tarnwick-cli convert: --type "x":
        // not one of … becomes tarnwick-cli scan: --type "x": not one of …
        error = "tarnwick-cli scan" + error.substr(error.find(':'));
        error = error.substr(0, error.find('\n') + 1) + "'tarnwick-cli scan --help' lists the options.\n";
        return false;
    }
    // After parsing, the option holds the window's text, and a missing option falls back to the
    // default text.
    o.type = ChoiceOf(EncoderTypeChoices(), choices.type.value_or("VCD")).value_or(EncoderType::VCD);
    o.cdSize = ChoiceOf(CdSizeChoices(), choices.cdType.value_or("74min 650MB CD-R")).value_or(CdSize::Min74);
    // Parsing leaves only "1" to "5" here, so stoi cannot fail.
    o.cdCount = std::stoi(choices.cdAmount.value_or("1"));
    return true;
}

// What the window shows after the scan.
void printAsTheWindow(const DiscScan &scan, const ScanOptions &o)
{
    for (size_t i = 0; i < scan.chains.size(); ++i)
        std::printf("Chain: %s %s\n", int(i) == scan.chosen ? "*" : " ", ChainEntry(scan.chains[i]).c_str());
    const ScannedChain *chain = scan.chosenChain();
    std::vector<std::string> audio = chain ? AudioEntries(*chain) : std::vector<std::string>{};
    // With no audio tracks a single kNoAudio line is shown. It is still marked '*' when there is a
    // chosen chain.
    if (audio.empty())
        audio = {kNoAudio};
    for (size_t i = 0; i < audio.size(); ++i)
        std::printf("Audio: %s %s\n", i == 0 && chain ? "*" : " ", audio[i].c_str());
    // Format and aspect are shown only when the chain has both an audio section and a video line.
    const bool picture = chain && chain->audioSection && chain->videoLine;
    std::printf("Video Format: %s\n", picture ? TextOf(VideoFormatChoices(), chain->format).c_str() : kNoDvdVob);
    std::printf("Aspect Ratio: %s\n", picture ? AspectBoxText(chain->format, chain->aspect).c_str() : kNoDvdVob);
    std::printf("File Name: %s\n", scan.label.c_str());
    // The bitrates need the chain's length, so without a chain they are printed blank.
    if (chain) {
        const Bitrates b = ComputeBitrates(o.cdSize, o.cdCount, o.type, chain->seconds());
        std::printf("Video Bitrate: %lld\nAudio Bitrate: %lld\n", b.video, b.audio);
    } else {
        std::printf("Video Bitrate: \nAudio Bitrate: \n");
    }
}

int runScan(const std::vector<std::string> &args)
{
    ScanOptions o;
    bool help = false;
    std::string error;
    if (!readScanOptions(args, o, help, error)) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (help) {
        std::fputs(kScanHelp, stdout);
        return 0;
    }
    // Called before scanning, so the --drive paths come before TARNWICK_DRIVES when the disc is
    // looked for.
    PutDrivesFirst(o.drives);
    LinuxPlatform platform;
    // Every step keeps its scratch files there: without one, stop before anything starts.
    if (platform.scratchFolder().empty()) {
        std::fprintf(stderr, "%s\n", platform.scratchError().c_str());
        return 1;
    }
    CliDesktop desktop;
    DiscScan scan = ScanDisc(platform);
    std::string unreadable;
    // Lines are joined with '\r', which messageBox prints as newlines.
    for (const std::string &line : scan.unreadable)
        unreadable += "\r" + line;
    // With no chains, the problem message is shown only when a disc was found, then "No DVD Disc
    // Found" always, and the status is 1.
    if (scan.chains.empty()) {
        if (scan.found())
            desktop.messageBox("There was a problem scanning the DVD Disc. Make sure that you have an ASPI Layer "
                               "installed and try restarting your computer." +
                               unreadable);
        desktop.messageBox("No DVD Disc Found");
        return 1;
    }
    // Unreadable title sets are reported, but the scan's result is still printed.
    if (!unreadable.empty())
        desktop.messageBox(kUnreadableTitleSets + unreadable);
    // The window's view needs only the chosen chain described. JSON describes every chain.
    for (ScannedChain &chain : scan.chains)
        if (o.json || &chain == scan.chosenChain())
            DescribeChain(platform, scan.root, chain);
    if (o.json)
        std::fputs(DiscScanJson(scan).c_str(), stdout);
    else
        printAsTheWindow(scan, o);
    return 0;
}

// Initializing this constant calls Register before main runs.
const bool registered = Register({"scan", "scan the disc and print its chains, audio tracks and format", runScan});

} // namespace

} // namespace tw::cli
