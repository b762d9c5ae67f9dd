// tarnwick-cli convert: sets the window's choices from options and presses RIP IT.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "app/handlers.h"
#include "base/text.h"
#include "app/info_file.h"
#include "app/main_form.h"
#include "cli/cli.h"
#include "app/run_conversion.h"
#include "app/scan_controller.h"

namespace tw::cli {

namespace {

const char *kConvertHelp =
    "usage: tarnwick-cli convert [--drive DISC | --info FILE] [options]\n"
    "\n"
    "Converts the main feature of a DVD-Video, or the VOB files of an earlier rip, like the RIP IT\n"
    "button of the window: the input is scanned (or the info file loaded), the options below set\n"
    "the window's choices, and the run shows its steps as it goes:\n"
    "\n"
    "  Step 2: Frame Serving with DVD2AVI\n"
    "    dvd2avi 50%\n"
    "  Step 2: Frame Serving with DVD2AVI: DONE\n"
    "\n"
    "The final message goes to standard output when the run completes, every other message to\n"
    "standard error.\n"
    "\n"
    "Input (without either, the first drive that holds a DVD-Video disc):\n"
    "  --drive DISC       take DISC as a DVD drive, before TARNWICK_DRIVES: a DVD-Video folder\n"
    "                     (the folder holding VIDEO_TS, VIDEO_TS itself or its VIDEO_TS.IFO) or\n"
    "                     an ISO image, read in place; may be given more than once\n"
    "  --info FILE        an info file (NAME_1.twk) that a rip left beside its VOB files: encode\n"
    "                     those VOB files without the disc\n"
    "\n"
    "Choices (each defaults to what the window shows after the scan or the info file):\n"
    "  --chain N|ENTRY    program chain: its number in the scan's list (1 = first) or its entry,\n"
    "                     e.g. \"VTS(01) PRG(1) 00:00:20.00 {20}\" (default: the longest)\n"
    "  --audio N|ENTRY    audio track: its number in the chain's list or its entry\n"
    "  --format TEXT      video format: PAL or NTSC\n"
    "  --aspect TEXT      aspect ratio, e.g. \"4:3 625 line (PAL)\"\n"
    "  --quality TEXT     encoding quality: lowest, low, normal, high, highest, motion, or the\n"
    "                     window's text, e.g. \"High Quality (Slow)\" (Normal)\n"
    "  --type TYPE        encoding type: VCD, XVCD, SVCD, XSVCD or DVD (VCD)\n"
    "  --cd-type SIZE     CD size for XVCD/XSVCD: 74, 80, 99 or the window's text (74)\n"
    "  --cd-amount N      number of CDs for XVCD/XSVCD, 1 to 5 (1)\n"
    "  --split SIZE       file split for VCD/SVCD: none, 74, 80, 99 or the window's text (none)\n"
    "  --folder FOLDER    output folder (default: the current folder; for --info, its folder)\n"
    "  --name NAME        file name of the output (default: the disc's label or the info file's)\n"
    "  --output TYPE      mpeg, image or rip, or the window's text: \"Make MPEG Files\",\n"
    "                     \"Make Bin/Cue Image\", \"Only Rip Vob's\" (mpeg)\n"
    "  --keep-temp        keep the intermediate files (Delete Temp Files unchecked)\n"
    "  --verbose          also print every line the tools print\n"
    "\n"
    "With --type DVD the result is a DVD-Video folder (VIDEO_TS, beside AUDIO_TS) for a single-layer\n"
    "DVD-R: the film as it is when it fits, else re-encoded (steps 4 and 5) at the video bitrate\n"
    "that fills the disc; --output image also makes its disc image NAME.iso (step 6).\n"
    "\n"
    "The computer is never shut down from here (the window's Shutdown PC When Done).\n"
    "\n"
    "Exit status: 0 when the run completed; 1 when it was refused or a step failed (the message\n"
    "on standard error); 2 for a usage error.\n";

std::string absolute(const std::string &path)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

// A short form of the option, or the text as it stands.
std::string expand(const std::map<std::string, std::string> &shortForms, const std::string &value)
{
    const auto it = shortForms.find(toLowerAscii(value));
    return it == shortForms.end() ? value : it->second;
}

// Item n (from 1) of the list when the value is a number, else the value itself.
std::string pick(const Control &c, const std::string &value)
{
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
        const size_t n = std::stoul(value);
        if (n >= 1 && n <= c.items.size())
            return c.items[n - 1];
    }
    return value;
}

// Messages: the completion message on standard output, every other one on standard error.
class ConvertDesktop : public CliDesktop {
public:
    bool nextIsCompletion = false;
    void messageBox(const std::string &text, const std::string &title) override
    {
        if (!nextIsCompletion) {
            CliDesktop::messageBox(text, title);
            return;
        }
        nextIsCompletion = false;
        messages.push_back(text);
        std::string t = text;
        for (auto &c : t)
            if (c == '\r')
                c = '\n';
        std::fflush(stderr);
        std::printf("%s\n", t.c_str());
        std::fflush(stdout);
    }
};

int runConvert(const std::vector<std::string> &args)
{
    std::vector<std::string> drives;
    std::map<std::string, std::string> opt;
    bool keepTemp = false, verbose = false;
    static const char *valued[] = {"--info",   "--chain",     "--audio", "--format", "--aspect",
                                   "--quality", "--type",     "--cd-type", "--cd-amount", "--split",
                                   "--folder", "--name",      "--output"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kConvertHelp, stdout);
            return 0;
        }
        if (a == "--keep-temp") {
            keepTemp = true;
            continue;
        }
        if (a == "--verbose") {
            verbose = true;
            continue;
        }
        bool takesValue = a == "--drive";
        for (const char *v : valued)
            takesValue = takesValue || a == v;
        if (!takesValue || i + 1 >= args.size()) {
            std::fprintf(stderr, "tarnwick-cli convert: %s '%s'\n\n%s",
                         takesValue ? "missing value for" : "unknown option", a.c_str(), kConvertHelp);
            return 2;
        }
        const std::string &v = args[++i];
        if (a == "--drive")
            drives.push_back(absolute(v));
        else
            opt[a] = v;
    }
    if (opt.count("--info") && !drives.empty()) {
        std::fprintf(stderr, "tarnwick-cli convert: give --drive or --info, not both\n");
        return 2;
    }
    // The user's relative paths mean the current folder; then the program works from its own
    // folder, as the window does.
    for (const char *k : {"--info", "--folder"})
        if (opt.count(k))
            opt[k] = absolute(opt[k]);
    const std::string here = absolute(".");
    if (!drives.empty()) {
        std::string list;
        for (const auto &d : drives)
            list += (list.empty() ? "" : ":") + d;
        if (const char *old = std::getenv("TARNWICK_DRIVES"); old && *old)
            list += std::string(":") + old;
        ::setenv("TARNWICK_DRIVES", list.c_str(), 1);
    }

    LinuxPlatform platform;
    // Every step keeps its scratch files there: without one, stop before anything starts.
    if (platform.scratchFolder().empty()) {
        std::fprintf(stderr, "%s\n", platform.scratchError().c_str());
        return 1;
    }
    ConvertDesktop desktop;
    QDir::setCurrent(QString::fromStdString(platform.appFolder()));
    MainForm form(platform, desktop);

    // The encoder watch's timer follows the state, as in the window.
    QTimer timer1;
    QObject::connect(&timer1, &QTimer::timeout, [&] { Timer1_Timer(form); });
    form.refresh = [&] {
        timer1.setInterval(form.Timer1.interval);
        if (form.Timer1.enabled && !timer1.isActive())
            timer1.start();
        else if (!form.Timer1.enabled && timer1.isActive())
            timer1.stop();
    };

    form.Text2.text = here;
    if (opt.count("--info")) {
        if (!LoadInfoFile(form, opt["--info"]))
            return 1;
    } else {
        // Without a disc the window shows its placeholders and RIP IT refuses: so does this.
        ScanDvdButton(form);
    }

    if (opt.count("--chain")) {
        form.Chain.text = pick(form.Chain, opt["--chain"]);
        // A chain of the list is picked like a click on it; any other text is taken as typed.
        if (std::find(form.Chain.items.begin(), form.Chain.items.end(), form.Chain.text) != form.Chain.items.end())
            Chain_Click(form);
    }
    if (opt.count("--audio"))
        form.Combo4.text = pick(form.Combo4, opt["--audio"]);
    if (opt.count("--format"))
        form.Combo1.text = opt["--format"];
    if (opt.count("--aspect"))
        form.Combo2.text = opt["--aspect"];
    if (opt.count("--quality"))
        form.Combo3.text = expand({{"lowest", "Lowest Quality (Very Fast)"},
                                   {"low", "Low Quality (fast)"},
                                   {"normal", "Normal"},
                                   {"high", "High Quality (Slow)"},
                                   {"highest", "Highest Quality (Very Slow)"},
                                   {"motion", "Motion estimate search (fast)"}},
                                  opt["--quality"]);
    if (opt.count("--type")) {
        form.encodeing_type.text = opt["--type"];
        encodeing_type_Click(form);
    }
    const std::map<std::string, std::string> cdSizes = {
        {"74", "74min 650MB CD-R"}, {"80", "80min 700MB CD-R"}, {"99", "99min 870MB CD-R"}};
    if (opt.count("--cd-type")) {
        form.xvcd_cd_type.text = expand(cdSizes, opt["--cd-type"]);
        xvcd_cd_type_Click(form);
    }
    if (opt.count("--cd-amount")) {
        form.xvcd_cd_ammount.text = opt["--cd-amount"];
        xvcd_cd_ammount_Click(form);
    }
    if (opt.count("--split")) {
        auto forms = cdSizes;
        forms["none"] = "No Split (1 File Output)";
        form.filesplit.text = expand(forms, opt["--split"]);
    }
    if (opt.count("--folder"))
        form.Text2.text = opt["--folder"];
    if (opt.count("--name")) {
        // The file-name check of the window, when the focus leaves the box: a refusal stops here.
        const std::string previous = form.Text1.text;
        const size_t shown = desktop.messages.size();
        form.Text1.text = opt["--name"];
        Text1_Validate(form, previous);
        if (desktop.messages.size() != shown)
            return 1;
    }
    if (opt.count("--output")) {
        form.Combo5.text = expand({{"mpeg", "Make MPEG Files"}, {"image", "Make Bin/Cue Image"}, {"rip", "Only Rip Vob's"}},
                                  opt["--output"]);
        Combo5_Click(form);
    }
    form.deletetempfiles.checked = !keepTemp;
    form.shutdownwhendone.checked = false;

    const bool tty = ::isatty(STDOUT_FILENO);
    bool midLine = false;
    auto endLine = [&] {
        if (midLine)
            std::printf("\n");
        midLine = false;
    };
    int lastShown = -1;
    RunEvents events;
    events.stepStarted = [&](const Control &label) {
        endLine();
        lastShown = -1;
        std::printf("%s\n", label.text.c_str());
        std::fflush(stdout);
    };
    events.stepDone = [&](const Control &label) {
        endLine();
        std::printf("%s: DONE\n", label.text.c_str());
        std::fflush(stdout);
    };
    events.progress = [&](const std::string &tool, int percent) {
        if (tty) {
            std::printf("\r    %s %d%%", tool.c_str(), percent);
            midLine = true;
        } else if (percent / 10 != lastShown / 10 || lastShown < 0) {
            std::printf("    %s %d%%\n", tool.c_str(), percent);
        } else {
            return;
        }
        lastShown = percent;
        std::fflush(stdout);
    };
    events.toolLine = [&](const std::string &tool, const std::string &line) {
        if (!verbose)
            return;
        endLine();
        std::printf("    %s: %s\n", tool.c_str(), line.c_str());
        std::fflush(stdout);
    };
    events.message = [&](const std::string &, bool completion) {
        endLine();
        std::fflush(stdout);
        desktop.nextIsCompletion = completion;
    };

    const RunResult result = RunConversion(form, events);
    endLine();
    std::fflush(stdout);
    return result.outcome == RunOutcome::Completed ? 0 : 1;
}

const bool registered =
    Register({"convert", "set the window's choices from options and press RIP IT (see convert --help)", runConvert});

} // namespace

} // namespace tw::cli
