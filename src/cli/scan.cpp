// tarnwick-cli scan: scans the disc like the Scan DVD button and prints what the window shows.
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_form.h"
#include "app/scan_controller.h"
#include "cli/cli.h"
#include "scan/chain_scan.h"

namespace tw::cli {

namespace {

const char *kScanHelp =
    "usage: tarnwick-cli scan [--drive DISC]... [--type TYPE] [--cd-type TEXT] [--cd-amount N]\n"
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
    "  --cd-type TEXT    CD size for XVCD/XSVCD, e.g. \"80min 700MB CD-R\" (74min 650MB CD-R)\n"
    "  --cd-amount N     number of CDs for XVCD/XSVCD (1)\n"
    "\n"
    "Exit status: 0 when the disc gave chains; 1 with the message on standard error otherwise;\n"
    "2 for a usage error.\n";

void printList(const char *label, const Control &c)
{
    for (const std::string &item : c.items)
        std::printf("%s: %s %s\n", label, item == c.text ? "*" : " ", item.c_str());
}

int runScan(const std::vector<std::string> &args)
{
    std::vector<std::string> drives;
    std::string type, cdType, cdAmount;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kScanHelp, stdout);
            return 0;
        }
        const bool takesValue = a == "--drive" || a == "--type" || a == "--cd-type" || a == "--cd-amount";
        if (!takesValue || i + 1 >= args.size()) {
            std::fprintf(stderr, "tarnwick-cli scan: %s '%s'\n\n%s",
                         takesValue ? "missing value for" : "unknown option", a.c_str(), kScanHelp);
            return 2;
        }
        const std::string &v = args[++i];
        if (a == "--drive")
            drives.push_back(QDir::cleanPath(QFileInfo(QString::fromStdString(v)).absoluteFilePath()).toStdString());
        else if (a == "--type")
            type = v;
        else if (a == "--cd-type")
            cdType = v;
        else
            cdAmount = v;
    }
    PutDrivesFirst(drives);

    LinuxPlatform platform;
    // Every step keeps its scratch files there: without one, stop before anything starts.
    if (platform.scratchFolder().empty()) {
        std::fprintf(stderr, "%s\n", platform.scratchError().c_str());
        return 1;
    }
    CliDesktop desktop;
    MainForm form(platform, desktop);
    if (!type.empty())
        form.encodeing_type.text = type;
    if (!cdType.empty())
        form.xvcd_cd_type.text = cdType;
    if (!cdAmount.empty())
        form.xvcd_cd_ammount.text = cdAmount;

    if (ScanDvdButton(form) == 0)
        return 1;

    printList("Chain", form.Chain);
    printList("Audio", form.Combo4);
    std::printf("Video Format: %s\n", form.Combo1.text.c_str());
    std::printf("Aspect Ratio: %s\n", form.Combo2.text.c_str());
    std::printf("File Name: %s\n", form.Text1.text.c_str());
    std::printf("Video Bitrate: %s\n", form.xvcd_video_bitrate.text.c_str());
    std::printf("Audio Bitrate: %s\n", form.xvcd_audio_bitrate.text.c_str());
    return 0;
}

const bool registered = Register({"scan", "scan the disc and print its chains, audio tracks and format", runScan});

} // namespace

} // namespace tw::cli
