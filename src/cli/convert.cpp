// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli convert: reads the disc or the info file as the window does, builds the conversion
// job from the options, and runs it as RIP IT does.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "app/info_file.h"
#include "cli/cli.h"
#include "cli/convert_job.h"
#include "cli/convert_options.h"
#include "platform/stop_request.h"
#include "run/conversion_run.h"
#include "run/encoder_watch.h"
#include "run/file_name.h"
#include "run/run_plan.h"
#include "run/run_screen.h"

namespace tw::cli {

namespace {

// Printed as it stands on standard output by --help, which then ends with status 0. The exit
// statuses it lists are the ones runConvert returns: 2 for option, path and job usage errors, 1
// for refusals and failures, and 128 + the signal after a stop.
const char *kConvertHelp =
    "usage: tarnwick-cli convert [options] [DISC | FILE.twk]\n"
    "\n"
    "Converts the main feature of a DVD-Video, or the VOB files of an earlier rip, like the RIP IT\n"
    "button of the window: the input is scanned (or the info file loaded), the options below set\n"
    "the window's choices, and the run shows its steps as it goes:\n"
    "\n"
    "  Step 2: Frame Serving with DVD2AVI\n"
    "    dvd2avi 50%\n"
    "  Step 2: Frame Serving with DVD2AVI: DONE\n"
    "\n"
    "The steps, their progress and every message go to standard error; standard output holds\n"
    "only results: the final message when the run completes, and the plan of --dry-run.\n"
    "\n"
    "Input (without either, the first drive that holds a DVD-Video disc):\n"
    "  --drive DISC       take DISC as a DVD drive, before TARNWICK_DRIVES: a DVD-Video folder\n"
    "                     (the folder holding VIDEO_TS, VIDEO_TS itself or its VIDEO_TS.IFO) or\n"
    "                     an ISO image, read in place; may be given more than once\n"
    "  --info FILE        an info file (NAME_1.twk) that a rip left beside its VOB files: encode\n"
    "                     those VOB files without the disc\n"
    "  -i INPUT, INPUT    the input without its option: --info for a name ending in .twk, else\n"
    "                     --drive. A disc or file named here is read, or nothing is: never\n"
    "                     another one\n"
    "\n"
    "Choices (each defaults to what the window shows after the scan or the info file):\n"
    "  -c, --chain N|ENTRY  program chain: its number in the scan's list (1 = first) or its entry,\n"
    "                     e.g. \"VTS(01) PRG(1) 00:00:20.00 {20}\" (default: the longest)\n"
    "  -a, --audio N|ENTRY  audio track: its number in the chain's list or its entry\n"
    "  --format TEXT      video format: PAL or NTSC\n"
    "  --aspect TEXT      aspect ratio, e.g. \"4:3 625 line (PAL)\"\n"
    "  --quality TEXT     encoding quality: lowest, low, normal, high, highest, motion, or the\n"
    "                     window's text, e.g. \"High Quality (Slow)\" (Normal)\n"
    "  -t, --type TYPE    encoding type: VCD, XVCD, SVCD, XSVCD or DVD (VCD)\n"
    "  --cd-type SIZE     CD size for XVCD/XSVCD: 74, 80, 99 or the window's text (74)\n"
    "  --cd-amount N      number of CDs for XVCD/XSVCD, 1 to 5 (1)\n"
    "  --split SIZE       file split for VCD/SVCD: none, 74, 80, 99 or the window's text (none)\n"
    "  -o, --folder FOLDER  output folder (default: the current folder; for --info, its folder)\n"
    "  --name NAME        file name of the output (default: the disc's label or the info file's)\n"
    "  --make KIND        what to make: mpeg, image or rip, or the window's text: \"Make MPEG\n"
    "                     Files\", \"Make Bin/Cue Image\", \"Only Rip Vob's\" (mpeg); --output KIND\n"
    "                     is the older spelling\n"
    "  --keep-temp        keep the intermediate files (Delete Temp Files unchecked): a run\n"
    "                     writes them in a folder of its own, FOLDER/.tarnwick-work-XXXXXX\n"
    "  -y, --overwrite    replace output files that exist already\n"
    "  -n, --no-overwrite never replace them: the run refuses to start and lists them\n"
    "                     (without either, it asks \"Overwrite? [y/N]\" when standard input and\n"
    "                     standard error are a terminal, and refuses otherwise)\n"
    "  --dry-run          print the run's plan and run nothing: every step with the command line\n"
    "                     it would start and the files it would write, the files it would write\n"
    "                     under their final names and those of them that exist now (it would\n"
    "                     replace them), and its work files\n"
    "  --verbose          also print every command line the run starts and every line the tools\n"
    "                     print\n"
    "  --quiet            print only the final message and errors\n"
    "  -h, --help         this text\n"
    "\n"
    "A value may follow its option as the next argument or after '=' (--type=SVCD).\n"
    "\n"
    "With --type DVD the result is a DVD-Video folder (VIDEO_TS, beside AUDIO_TS) for a single-layer\n"
    "DVD-R: the film as it is when it fits, else re-encoded (steps 4 and 5) at the video bitrate\n"
    "that fills the disc; --make image also makes its disc image NAME.iso (step 6).\n"
    "\n"
    "While a step runs, one line shows its progress, speed and time left and the whole run's\n"
    "(updated in place on a terminal, a new line every 10% otherwise).\n"
    "\n"
    "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops the run: the running tool is ended, what the\n"
    "running step had begun is removed, and \"Conversion stopped\" tells what was kept.\n"
    "The computer is never shut down from here (the window's Shutdown PC When Done).\n"
    "\n"
    "Exit status: 0 when the run completed; 1 when it was refused or a step failed (the message\n"
    "on standard error); 2 for a usage error, before any work (a value that is not one of the\n"
    "option's choices, a path that is not there, a --drive without a DVD-Video); 128 + the\n"
    "signal's number when a signal stopped the run (130 for SIGINT, 143 for SIGTERM, 129 for\n"
    "SIGHUP).\n";

// Messages: the completion message on standard output, every other one on standard error.
class ConvertDesktop : public CliDesktop {
public:
    // Set by the run's message event just before a message box is shown. It applies to one box
    // only: messageBox clears it on first use, so every later message goes back to standard error.
    bool nextIsCompletion = false;
    // Only the completion message reaches standard output, which the help promises holds only
    // results. It is still recorded in `messages` like any other. Its '\r' line breaks become
    // '\n', the separator the messages use (scanDisc joins lines with "\r"). Standard error is
    // flushed first so earlier step lines appear before it when both streams share a terminal.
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

// The run's steps and progress as lines on standard error (standard output holds only results):
// one line per step, its progress redrawn in place on a terminal and a new line every 10%
// otherwise; the tools' own lines with --verbose.
class RunPrinter {
public:
    // Whether standard error is a terminal is decided once, here. That choice fixes for the whole
    // run whether progress is redrawn in place or printed as separate lines.
    RunPrinter(const ConvertOptions &o, ConvertDesktop &desktop)
        : options_(o), desktop_(desktop), tty_(::isatty(STDERR_FILENO))
    {}
    RunEvents events();
    // A terminal progress line is drawn without a line end. Any other output must first end it, or
    // it would be appended to the progress text. When no such line is open, this does nothing.
    void endLine()
    {
        if (midLine_)
            std::fputs("\n", stderr);
        midLine_ = false;
    }

private:
    void figures(const std::string &stepText, const std::string &runText, int percent);
    bool replaceExisting(const std::vector<std::string> &existing);

    // Held by reference: the options and the desktop must outlive the printer, as they do in
    // runConvert, where all three are locals.
    const ConvertOptions &options_;
    ConvertDesktop &desktop_;
    const bool tty_;
    // True after a terminal progress line has been drawn without its line end.
    bool midLine_ = false;
    // The percent last printed in the current step; -1 means nothing has been printed yet in this
    // step.
    int lastShown_ = -1;
};

// Builds the callbacks the run calls. They capture `this`, so the printer must stay alive until
// RunJob returns.
RunEvents RunPrinter::events()
{
    RunEvents events;
    const bool quiet = options_.quiet;
    // Resetting lastShown_ makes the first figures of each new step print even on a non-terminal,
    // whatever percent the previous step ended at.
    events.stepStarted = [this, quiet](RunStepKind, const std::string &name) {
        if (quiet)
            return;
        endLine();
        lastShown_ = -1;
        std::fprintf(stderr, "%s\n", name.c_str());
        std::fflush(stderr);
    };
    events.stepDone = [this, quiet](RunStepKind, const std::string &name) {
        if (quiet)
            return;
        endLine();
        std::fprintf(stderr, "%s: DONE\n", name.c_str());
        std::fflush(stderr);
    };
    // --quiet silences only steps and figures; verbose output and replaceExisting have their own
    // tests.
    events.figures = [this, quiet](const std::string &stepText, const std::string &runText, int percent) {
        if (!quiet)
            figures(stepText, runText, percent);
    };
    // Not muted by --quiet: the list of files that would be replaced, and the question, are always
    // shown.
    events.replaceExisting = [this](const std::vector<std::string> &existing) { return replaceExisting(existing); };
    // With --verbose the command lines and the tools' lines are printed indented under the step's
    // name. The progress line is ended first so they do not run into it.
    events.toolStarted = [this](const std::string &, const std::string &commandLine) {
        if (!options_.verbose)
            return;
        endLine();
        std::fprintf(stderr, "    runs %s\n", commandLine.c_str());
        std::fflush(stderr);
    };
    events.toolLine = [this](const std::string &tool, const std::string &line) {
        if (!options_.verbose)
            return;
        endLine();
        std::fprintf(stderr, "    %s: %s\n", tool.c_str(), line.c_str());
        std::fflush(stderr);
    };
    // Prints nothing itself. It ends an open progress line, so the message box that follows starts
    // on a fresh line, and tells the desktop whether that next box is the completion message.
    events.message = [this](const std::string &, bool completion) {
        endLine();
        std::fflush(stderr);
        desktop_.nextIsCompletion = completion;
    };
    return events;
}

// The run's figures follow the step's figures in brackets only while percent < 100; at 100 only
// the step's own text shows.
void RunPrinter::figures(const std::string &stepText, const std::string &runText, int percent)
{
    const std::string line = "    " + stepText + (percent < 100 ? " (" + runText + ")" : "");
    if (tty_) {
        // Clear to the end of the line: the new text may be shorter than the old.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        midLine_ = true;
    } else if (percent / 10 != lastShown_ / 10 || lastShown_ < 0) {
        std::fprintf(stderr, "%s\n", line.c_str());
    } else {
        return;
    }
    lastShown_ = percent;
    std::fflush(stderr);
}

// Returns true when the existing files may be replaced. With -y it returns true at once and prints
// nothing. Otherwise it lists the files on standard error, then either asks or refuses.
bool RunPrinter::replaceExisting(const std::vector<std::string> &existing)
{
    if (options_.overwrite)
        return true;
    endLine();
    // On a terminal, without -y or -n, the user is asked (as ffmpeg asks); elsewhere nobody is.
    const bool ask = !options_.noOverwrite && ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
    std::string text = "tarnwick-cli convert: these files exist and would be replaced";
    text += ask ? ":" : " (give --overwrite to replace them):";
    for (const auto &e : existing)
        text += "\n    " + e;
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!ask)
        return false;
    std::fputs("Overwrite? [y/N] ", stderr);
    std::fflush(stderr);
    // The answer must be exactly one of the listed yes words followed by a line end. "y " or "yes
    // please" is a No, and so is a line too long for the buffer, because it then does not end in
    // '\n'. End of input (Ctrl-D) prints a line end and counts as No.
    char answer[256] = {};
    if (!std::fgets(answer, sizeof answer, stdin)) {
        std::fputs("\n", stderr);
        return false;
    }
    const std::string a = answer;
    return a == "y\n" || a == "Y\n" || a == "yes\n" || a == "YES\n" || a == "Yes\n";
}

// The run's screen on the command line: the steps are printed through the run's events, messages
// go to the terminal, and the encoder watch runs on a timer of its own (as the window's Timer1).
class CliRunScreen : public RunScreen {
public:
    // Every 10 seconds while an encode is watched, CheckEncoderDone is given the last MPEG file.
    // The timer stops as soon as the answer is anything but NotYet, so each watched encode gets at
    // most one such result.
    CliRunScreen(Platform &platform, Desktop &desktop) : platform_(platform), desktop_(desktop)
    {
        timer_.setInterval(kEncoderWatchMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (CheckEncoderDone(platform_, lastFile_) != EncoderDone::NotYet)
                timer_.stop(); // one close attempt per encode
        });
    }
    Desktop &desktop() override { return desktop_; }
    // The window's displays have no counterpart here and do nothing. Steps and figures reach the
    // terminal through RunPrinter's events instead.
    void freeze() override {}
    void showStep(RunStepKind, const std::string &) override {}
    void showDone(RunStepKind) override {}
    void showStatus(const std::string &) override {}
    void beginRunProgress() override {}
    void showRunProgress(int, const std::string &) override {}
    void showVideoBitrate(const std::string &) override {}
    // Each call replaces the watched file and restarts the timer's interval.
    void watchEncoder(const std::string &lastMpegFile) override
    {
        lastFile_ = lastMpegFile;
        timer_.start();
    }
    // Clearing the file as well as stopping the timer leaves no old name for a later watch to pick
    // up.
    void unwatchEncoder() override
    {
        timer_.stop();
        lastFile_.clear();
    }
    void refresh() override {}
    void endOfRun() override {}

private:
    // The encoder watch interval in milliseconds: 10 seconds.
    static constexpr int kEncoderWatchMs = 10000;
    Platform &platform_;
    Desktop &desktop_;
    QTimer timer_;
    std::string lastFile_;
};

// A signal asks the run to stop; the runner ends the running tool and the run unwinds.
void catchStopSignals()
{
    // A stop left over from earlier is cleared before the handlers go in, so only signals from now
    // on count. The captureless lambda converts to the plain function pointer sa_handler needs.
    // sa_flags stays zero, and the mask is emptied so no other signal is blocked while the handler
    // runs.
    ClearStop();
    struct sigaction sa {};
    sa.sa_handler = [](int sig) { RequestStop(sig); };
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

// The disc's scan as the window shows it: the messages of a scan that found nothing (and where
// --drive looked), or of title sets that could not be read.
void scanDisc(Platform &platform, Desktop &desktop, const ConvertOptions &o, ConvertInput &in)
{
    // The scan is stored in `in` for the job builder and the run. A scan that found a disc but no
    // chains gets the ASPI message plus the unreadable title sets. Otherwise, any unreadable title
    // sets get their own message.
    in.scan = ScanDisc(platform);
    const DiscScan &scan = in.scan;
    std::string unreadable;
    // Each line gets a leading "\r", the messages' line break, so the lines follow the message's
    // first line.
    for (const std::string &line : scan.unreadable)
        unreadable += "\r" + line;
    if (scan.found() && scan.chains.empty())
        desktop.messageBox("There was a problem scanning the DVD Disc. Make sure that you have an ASPI Layer "
                           "installed and try restarting your computer." +
                           unreadable);
    else if (!unreadable.empty())
        desktop.messageBox(kUnreadableTitleSets + unreadable);
    // After a stop during the scan, "No DVD Disc Found" is not shown; runConvert reports the stop
    // instead.
    if (!scan.chains.empty() || StopRequested())
        return;
    desktop.messageBox("No DVD Disc Found");
    if (o.drives.empty())
        return;
    std::string where;
    // Quotes the --drive paths and joins them with commas, e.g. "/a", "/b", so the user sees every
    // place that was searched.
    for (const auto &d : o.drives)
        where += (where.empty() ? "\"" : ", \"") + d + "\"";
    std::fprintf(stderr,
                 "tarnwick-cli convert: --drive %s: no DVD-Video there (a VIDEO_TS folder with "
                 "VTS_nn_n.VOB files)\n",
                 where.c_str());
}

// The input: the info file read, or the disc scanned. False when the info file was refused
// (its message is out).
bool readInput(Platform &platform, Desktop &desktop, const ConvertOptions &o, const std::string &here, ConvertInput &in)
{
    // The output folder defaults to the folder the user started in. With an info file, that file's
    // folder replaces it when InfoFileFolder finds one. A disc scan returns true even when it
    // found nothing.
    in.folder = here;
    if (!o.info) {
        scanDisc(platform, desktop, o, in);
        return true;
    }
    const InfoFileLines lines = ReadInfoFile(*o.info);
    if (!lines.error.empty()) {
        desktop.messageBox(lines.error);
        return false;
    }
    in.infoFile = *o.info;
    // The info file's lines are kept by position; convert_job.cpp reads them as 0 chain, 1 format,
    // 2 aspect, 3 audio and 4 name.
    in.infoLines = lines.lines;
    if (const std::string folder = InfoFileFolder(platform, *o.info); !folder.empty())
        in.folder = folder;
    return true;
}

// --dry-run: the plan on standard output; nothing runs. A refused job or plan gives its message.
int dryRun(Platform &platform, Desktop &desktop, const JobBuild &job, const DiscScan &scan)
{
    // A refused job or plan exits with 1, as a refused run does, and its message goes through the
    // desktop, that is, to standard error.
    if (!job.ok()) {
        desktop.messageBox(job.refusal);
        return 1;
    }
    const RunPlan plan = BuildRunPlan(platform, job.job, scan);
    if (!plan.ok()) {
        desktop.messageBox(plan.refusal);
        return 1;
    }
    // Only the plan goes to standard output, so it can be captured apart from the messages.
    std::fputs(RunPlanText(plan).c_str(), stdout);
    return 0;
}

// The order matters. Options and paths are checked before any work, and exit with 2. Signals are
// caught before the scan so it can be stopped. `here` is taken before the current folder changes.
// The platform must have a scratch folder before any input is read.
int runConvert(const std::vector<std::string> &args)
{
    ConvertOptions o;
    std::string error;
    if (!ParseConvertOptions(args, o, error)) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (o.help) {
        std::fputs(kConvertHelp, stdout);
        return 0;
    }
    if (!CheckConvertPaths(o, error)) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    // Installed before the scan, so Ctrl-C during a slow disc read is already a stop request and
    // not an abrupt end.
    catchStopSignals();
    // The user's relative paths mean the current folder (the options made them absolute); then
    // the program works from its own folder, as the window does.
    const std::string here = QDir::cleanPath(QDir::currentPath()).toStdString();
    // Done before any scan, so the --drive discs are searched ahead of the rest.
    PutDrivesFirst(o.drives);

    LinuxPlatform platform;
    // Every step keeps its scratch files there: without one, stop before anything starts.
    if (platform.scratchFolder().empty()) {
        std::fprintf(stderr, "%s\n", platform.scratchError().c_str());
        return 1;
    }
    ConvertDesktop desktop;
    // From here on relative paths inside the run refer to the program's folder; the user's folder
    // lives on in `here`.
    QDir::setCurrent(QString::fromStdString(platform.appFolder()));
    ConvertInput input;
    if (!readInput(platform, desktop, o, here, input))
        return 1;
    // A signal while the input was read: nothing was made yet.
    if (StopRequested()) {
        // The stop came before anything was made, so the message names no kept files, and the exit
        // status is 128 + the signal.
        desktop.messageBox(StoppedMessage({}), "Tarnwick");
        return 128 + StopSignal();
    }
    // A --chain or --audio value that is not in the list is a usage error and exits with 2.
    // Refusals travel inside the job build and are reported by dryRun or by the run.
    const CliJob cliJob = BuildCliJob(platform, o, input);
    if (!cliJob.usageError.empty()) {
        std::fputs(cliJob.usageError.c_str(), stderr);
        return 2;
    }
    const JobBuild &job = cliJob.build;
    if (o.dryRun)
        return dryRun(platform, desktop, job, input.scan);

    RunPrinter printer(o, desktop);
    CliRunScreen screen(platform, desktop);
    // The printer and the screen share the desktop, so a completion message flagged by the
    // printer's event is printed by that same desktop.
    const RunResult result = RunJob(platform, screen, job, input.scan, printer.events());
    // A progress line may still be open on a terminal when the run returns; it is ended before the
    // exit.
    printer.endLine();
    std::fflush(stderr);
    std::fflush(stdout);
    // A stop caused by a signal gives 128 + that signal. Completed gives 0, and every other
    // outcome, including a stop without a signal, gives 1.
    if (result.outcome == RunOutcome::Stopped && StopSignal())
        return 128 + StopSignal();
    return result.outcome == RunOutcome::Completed ? 0 : 1;
}

// Registering happens during static initialisation, before main runs, so the subcommand is in the
// table as soon as the program starts; the bool is never read.
const bool registered =
    Register({"convert", "set the window's choices from options and press RIP IT (see convert --help)", runConvert});

} // namespace

} // namespace tw::cli
