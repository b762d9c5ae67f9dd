// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/conversion_run.h"

#include <deque>
#include <filesystem>
#include <optional>

#include "base/case_blind.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "image/cell_times.h"
#include "platform/desktop.h"
#include "platform/stop_request.h"
#include "run/force_shutdown.h"
#include "run/job_writers.h"
#include "run/output_lock.h"
#include "run/overwrite_check.h"
#include "run/partial_outputs.h"
#include "run/run_messages.h"
#include "run/run_plan.h"
#include "run/run_progress.h"
#include "run/run_screen.h"
#include "run/run_work_folder.h"
#include "run/step_runner.h"
#include "run/work_folder_cleanup.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

bool isFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(pathCaseBlind(path), ec);
}

// The name a message gives a tool: its program's file name.
std::string toolName(const Command &cmd)
{
    return fs::path(cmd.program).filename().string();
}

// The pieces a rip made, by number.
std::vector<int> ripPieces(const std::string &folder, const std::string &name)
{
    std::vector<int> numbers;
    for (int i = 1; i <= 9; ++i)
        if (isFile(folder + "/" + name + "_" + std::to_string(i) + ".vob"))
            numbers.push_back(i);
    return numbers;
}

class Run {
public:
    Run(Platform &platform, RunScreen &screen, const ConversionJob &job, const DiscScan &scan, const RunEvents &events)
        : screen_(screen), job_(job), scan_(scan), platform(platform), events(events), runner_(platform, lineHandler())
    {}

    RunResult go();
    void endOfRun();
    RunResult refuse(const std::string &text)
    {
        if (!text.empty())
            message(text);
        result_.outcome = RunOutcome::Refused;
        return result_;
    }

private:
    // --- showing ----------------------------------------------------------------------------
    void enter(const PlannedStep &s);
    void show(const PlannedStep &s);
    void done();
    void message(const std::string &text, bool completion = false)
    {
        result_.message = text;
        if (events.message)
            events.message(text, completion);
        screen_.refresh();
        screen_.desktop().messageBox(text);
    }
    // --- progress ---------------------------------------------------------------------------
    void planProgress();
    void showRunFigures();
    // --- endings ----------------------------------------------------------------------------
    RunResult stop(const StepRunner::Snapshot *outputs);
    bool fail(const std::string &text)
    {
        forgetRip();
        if (!text.empty())
            message(text);
        result_.outcome = RunOutcome::Failed;
        return false;
    }
    // A rip whose step did not end: its pieces and project go.
    void forgetRip()
    {
        if (rip_)
            runner_.removeWritten(*rip_);
        rip_.reset();
    }
    // A step that failed, or that the user (or a signal) stopped: the runner has removed what it
    // wrote either way.
    bool failStep(const StepVerdict &verdict)
    {
        if (verdict.stopped || StopRequested()) {
            stop(nullptr);
            return false;
        }
        return fail(StepFailureMessage(step_, tool_, verdict.problem, words()));
    }
    RunResult complete();

    // --- tools ------------------------------------------------------------------------------
    ToolLineHandler lineHandler();
    void piece(const std::string &text);
    void startTool(const std::string &name)
    {
        tool_ = name;
        words_.clear();
        percent_ = -1;
    }
    StepVerdict runStep(const PlannedStep &s)
    {
        startTool(toolName(*s.command));
        if (events.toolStarted)
            events.toolStarted(tool_, s.command->text());
        Step step{*s.command, s.outputs};
        step.discImageTool = s.judge == LineJudge::DiscImage;
        step.weight = s.weight;
        StepVerdict verdict = runner_.run(step);
        if (s.weight > 0)
            part_ += s.parts;
        return verdict;
    }
    std::vector<std::string> words() const { return {words_.begin(), words_.end()}; }
    bool writeFile(const std::string &path, const std::string &bytes, const std::string &what);

    // --- the plan's steps ---------------------------------------------------------------------
    bool execute(size_t index);
    bool rip(size_t index);
    bool ripFailed(const StepVerdict &verdict);
    bool chapterTimes(const PlannedStep &s);
    bool setList(const PlannedStep &s);
    bool tool(const PlannedStep &s);
    bool encode(const PlannedStep &s);
    bool descriptions();
    bool discImage(const PlannedStep &s);
    bool dvdSizeCheck();
    bool dvdImage(const PlannedStep &s);
    bool replaceExisting();
    void removeLinks();
    void removeEarlierParts();
    bool makeWorkFolder();

    RunScreen &screen_; // shows the run: its step labels, progress and messages
    const ConversionJob &job_;
    const DiscScan &scan_;
    Platform &platform;
    const RunEvents &events;
    RunResult result_;
    RunPlan plan_;

    std::optional<RunProgress> progress_;
    int part_ = 0; // the running label's tool, from 0
    FolderSnapshot snapshot_;
    std::optional<StepRunner::Snapshot> rip_; // what the rip wrote, until its step is done

    std::optional<RunStepKind> current_; // the label that shows
    bool labelShown_ = false;            // ... and whether it is a label of the window
    std::string step_;                   // the running step's name
    std::string tool_;                   // the running tool's name
    std::deque<std::string> words_;
    int percent_ = -1;
    std::vector<std::string> links_; // links a disc image's description names (removed after the images)
    StepRunner runner_;
    std::vector<std::string> agreed_; // the existing files the user agreed to replace
    OutputLock lock_;                 // held from before the question about existing files to the end of the run
    RunWorkFolder workFolder_;        // the run's own files; removed at its end unless they are to be kept
};

// --- showing --------------------------------------------------------------------------------------

// A step begins: a label that is not the one showing ends the one before and shows itself.
void Run::enter(const PlannedStep &s)
{
    if (!current_ || *current_ != s.label) {
        if (current_)
            done();
        show(s);
    }
    step_ = s.name;
}

void Run::show(const PlannedStep &s)
{
    current_ = s.label;
    labelShown_ = s.labelled;
    if (s.labelled)
        screen_.showStep(s.label, s.name);
    screen_.showStatus(kProgressCaption);
    part_ = 0;
    if (progress_)
        progress_->startStep(s.label, plan_.partsOf(s.label));
    if (s.labelled && events.stepStarted)
        events.stepStarted(s.label, s.name);
    showRunFigures();
    screen_.refresh();
}

void Run::done()
{
    if (!current_)
        return;
    if (labelShown_)
        screen_.showDone(*current_);
    screen_.showStatus(kProgressCaption);
    if (progress_)
        progress_->endStep();
    showRunFigures();
    if (labelShown_ && events.stepDone)
        events.stepDone(*current_, step_);
    screen_.refresh();
    current_.reset();
}

void Run::planProgress()
{
    const double rate = job_.format == VideoFormat::NTSC ? 30000.0 / 1001.0 : 25.0;
    progress_.emplace(plan_.progressSteps(), job_.chain.seconds(), rate);
    screen_.beginRunProgress();
    showRunFigures();
}

// The whole run's figures: the bar, its text and the window's title.
void Run::showRunFigures()
{
    if (!progress_)
        return;
    const RunFigures fig = progress_->figures();
    screen_.showRunProgress(fig.runPercent, RunProgressText(fig));
}

// The user or a signal asked the run to stop: what the running step began goes, the finished
// steps' work stays or goes as Delete Temp Files says, and the user is told.
RunResult Run::stop(const StepRunner::Snapshot *outputs)
{
    if (outputs)
        runner_.removeWritten(*outputs);
    forgetRip();
    if (!job_.keepTemp)
        workFolder_.remove();
    result_.kept = snapshot_.writtenSince();
    message(StoppedMessage(result_.kept));
    result_.outcome = RunOutcome::Stopped;
    return result_;
}

// --- tools ----------------------------------------------------------------------------------------

ToolLineHandler Run::lineHandler()
{
    return [this](const std::string &line) {
        size_t pos = 0;
        // vcdxbuild redraws its progress with carriage returns inside one line.
        while (pos <= line.size()) {
            size_t end = line.find('\r', pos);
            if (end == std::string::npos)
                end = line.size();
            piece(line.substr(pos, end - pos));
            pos = end + 1;
        }
    };
}

void Run::piece(const std::string &text)
{
    const int pct = ProgressPercent(text);
    if (pct < 0) {
        const std::string t = trimBlanks(text);
        if (t.empty() || t[0] == '#')
            return;
        words_.push_back(t);
        while (words_.size() > 8)
            words_.pop_front();
        if (events.toolLine)
            events.toolLine(tool_, t);
        return;
    }
    // A tool asked to stop may still report its end: the stopped step shows no more progress.
    if (pct == percent_ || StopRequested())
        return;
    percent_ = pct;
    std::string stepText = tool_ + " " + std::to_string(pct) + "%";
    if (progress_) {
        // vcdxbuild scans its stream, then writes the image: two halves of its work.
        const bool writing = trimBlanks(text).rfind("#write[", 0) == 0;
        progress_->toolPercent(pct, part_ + (writing ? 1 : 0));
        const RunFigures fig = progress_->figures();
        stepText = StepProgressText(tool_, fig);
        showRunFigures();
        if (events.figures)
            events.figures(stepText, RunProgressText(fig), fig.stepPercent);
    }
    screen_.showStatus(stepText);
    if (events.progress)
        events.progress(tool_, pct);
    screen_.refresh();
}

bool Run::writeFile(const std::string &path, const std::string &bytes, const std::string &what)
{
    std::string error;
    if (writeWholeFile(pathCaseBlind(path), bytes, error))
        return true;
    startTool("");
    return fail(StepFailureMessage(step_, "", what + " " + path + " could not be written: " + error, {}));
}

// --- the run --------------------------------------------------------------------------------------

RunResult Run::go()
{
    // Freeze. Quit stays usable: during a run it asks whether to stop it.
    screen_.freeze();
    SetRunActive(true);
    screen_.refresh();

    plan_ = BuildRunPlan(platform, job_, scan_);
    if (!plan_.ok())
        return refuse(plan_.refusal);
    if (std::string busy; !lock_.take(job_.folder, job_.name, busy))
        return refuse(busy);
    if (!replaceExisting())
        return refuse("");
    if (StopRequested())
        return stop(nullptr);
    if (!makeWorkFolder())
        return result_;
    snapshot_.take(job_.folder.empty() ? "/" : job_.folder);
    snapshot_.take(plan_.setFolder);
    snapshot_.take(plan_.workFolder);

    planProgress();
    for (size_t i = 0; i < plan_.steps.size(); ++i)
        if (!execute(i))
            return result_;
    done();
    return complete();
}

// Files the run would write under a final name that exist already are replaced only when the
// user agrees (the window asks once; the command line needs --overwrite).
bool Run::replaceExisting()
{
    const std::vector<std::string> existing = ExistingFinalOutputs(plan_);
    if (existing.empty())
        return true;
    const bool agreed = events.replaceExisting ? events.replaceExisting(existing)
                                               : screen_.desktop().askYesNo(OverwriteQuestion(existing));
    if (agreed) {
        agreed_ = existing;
        AgreeToReplace(plan_, agreed_);
    }
    return agreed;
}

// The run's private work folder, made once the run may go; the plan then names it.
bool Run::makeWorkFolder()
{
    if (std::string error; !workFolder_.make(job_, platform.scratchFolder(), error))
        return fail("ERROR:\rThe run cannot begin: " + error + ".");
    RunPlan placed = BuildRunPlan(job_, scan_, plan_.appFolder, plan_.scratchFolder, workFolder_.path());
    if (!placed.ok())
        return fail(placed.refusal);
    plan_ = std::move(placed);
    AgreeToReplace(plan_, agreed_);
    return true;
}

bool Run::execute(size_t index)
{
    const PlannedStep &s = plan_.steps[index];
    enter(s);
    switch (s.action) {
    case StepAction::Rip:
        return rip(index);
    case StepAction::InfoFile:
        return writeFile(s.writes, s.content, "The info file");
    case StepAction::ChapterTimes:
        return chapterTimes(s);
    case StepAction::SetList:
        return setList(s);
    case StepAction::Tool:
        return tool(s);
    case StepAction::BatchList:
        if (job_.isDvd() && plan_.dvd && plan_.dvd->videoKbits)
            screen_.showVideoBitrate(std::to_string(*plan_.dvd->videoKbits));
        return writeFile(s.writes, s.content, "The encoder's batch list");
    case StepAction::Encode:
        return encode(s);
    case StepAction::CleanWork:
        // The cell times stay for the disc images.
        CleanWorkFolder(platform, workFolder_.path());
        return true;
    case StepAction::Descriptions:
        return descriptions();
    case StepAction::DiscImage:
        return discImage(s);
    case StepAction::DvdSizeCheck:
        return dvdSizeCheck();
    case StepAction::DvdImage:
        return dvdImage(s);
    }
    return true;
}

// Step 1: vStrip rips the chain; the plan then takes the pieces it really made.
bool Run::rip(size_t index)
{
    const PlannedStep &s = plan_.steps[index];
    if (!writeFile(s.writes, s.content, "The rip's source list"))
        return false;
    startTool("vStrip");
    if (events.toolStarted)
        events.toolStarted(tool_, s.command->text());
    Step step{*s.command, s.outputs};
    rip_ = runner_.snapshot(step.outputs);
    const StepVerdict verdict = runner_.run(step);
    ++part_;
    std::error_code ec;
    fs::remove(s.writes, ec);
    if (!verdict.ok)
        return ripFailed(verdict);
    const std::string name = fs::path(s.outputs.back().path).stem().string();
    const std::vector<int> pieces = ripPieces(fs::path(s.outputs.back().path).parent_path().string(), name);
    if (pieces != plan_.vobNumbers) {
        RunPlan settled = BuildRunPlan(job_, scan_, plan_.appFolder, plan_.scratchFolder, pieces, plan_.workFolder);
        if (!settled.ok())
            return fail(settled.refusal);
        plan_ = std::move(settled);
        AgreeToReplace(plan_, agreed_);
    }
    return true;
}

// A rip that left no piece or no project file is the rip error, with the step, what is missing and
// vStrip's last words after it; any other failure names what is wrong.
bool Run::ripFailed(const StepVerdict &verdict)
{
    if (verdict.stopped || StopRequested()) {
        stop(nullptr);
        return false;
    }
    const bool nothing = verdict.problem.rfind("vStrip left no ", 0) == 0;
    return fail((nothing ? RipErrorMessage(platform) + "\r\r" : std::string()) +
                StepFailureMessage(step_, "vStrip", verdict.problem, words()));
}

// ChapterXtractor; what it wrote (nothing: no chapters) becomes the cell times file.
bool Run::chapterTimes(const PlannedStep &s)
{
    startTool(toolName(*s.command));
    if (events.toolStarted)
        events.toolStarted(tool_, s.command->text());
    platform.runCommand(*s.command);
    const std::string toolOutput = pathCaseBlind(s.outputs.front().path);
    std::string bytes;
    readWholeFile(toolOutput, bytes);
    std::error_code ec;
    fs::remove(toolOutput, ec);
    if (!writeFile(s.writes, cellTimesText(bytes), "The cell times file"))
        return false;
    // The rip and its files are whole now.
    rip_.reset();
    return true;
}

// The set list; a set without VOB files stops the run here.
bool Run::setList(const PlannedStep &s)
{
    if (plan_.vobFiles.empty()) {
        startTool("");
        return fail(StepFailureMessage(step_, "",
                                       "There are no VOB files to encode: none of " + plan_.setFolder + plan_.setName +
                                           "_1.vob to " + plan_.setName + "_9.vob exists.",
                                       {}));
    }
    return writeFile(s.writes, s.content, "The list of the VOB files");
}

bool Run::tool(const PlannedStep &s)
{
    const StepVerdict verdict = runStep(s);
    return verdict.ok || failStep(verdict);
}

// Step 5: the encoder, under watch.
bool Run::encode(const PlannedStep &s)
{
    screen_.watchEncoder(plan_.mpegFiles.back());
    const StepVerdict verdict = runStep(s);
    screen_.unwatchEncoder();
    return verdict.ok || failStep(verdict);
}

// Step 6: the descriptions of the volumes.
bool Run::descriptions()
{
    startTool("");
    const VcdXmlResult xml = WriteVcdImagerXml(platform, job_, plan_.mpegFiles.front(), plan_.cellTimes,
                                               static_cast<int>(plan_.mpegFiles.size()));
    links_ = xml.links;
    if (xml.error == kNoFrameRateMessage)
        screen_.desktop().messageBox(kNoFrameRateMessage);
    if (xml.result != 1)
        return fail(std::string(kXmlTemplateError) + (xml.error.empty() ? "" : "\r" + xml.error));
    return true;
}

// One volume's image, written in a private folder and named once whole.
bool Run::discImage(const PlannedStep &s)
{
    const int volumes = static_cast<int>(plan_.mpegFiles.size());
    const std::string base = DiscImageBase(job_, volumes, s.volume);
    DiscImageTemp temp;
    if (std::string error; !temp.make(base, platform.scratchFolder(), error)) {
        startTool("");
        removeLinks();
        return fail(StepFailureMessage(step_, "", "The image " + base + ".bin could not be begun: " + error + ".", {}));
    }
    const Command command = TemporaryDiscImageCommand(job_, plan_.appFolder, volumes, s.volume, temp.cue(), temp.bin());
    Step step{command, {{temp.cue()}, {temp.bin()}}};
    const StepRunner::Snapshot before = runner_.snapshot(step.outputs);
    step.discImageTool = true;
    step.subject = base + ".bin";
    step.shownOutputs = base + ".cue and " + base + ".bin";
    startTool(toolName(command));
    if (events.toolStarted)
        events.toolStarted(tool_, command.text());
    const StepVerdict verdict = runner_.run(step);
    part_ += s.parts;
    if (s.volume == volumes || !verdict.ok)
        removeLinks();
    if (!verdict.ok)
        return failStep(verdict);
    std::string commitError;
    if (!CommitDiscImage(base, temp, commitError)) {
        runner_.removeWritten(before);
        return fail(StepFailureMessage(
            step_, tool_, "The image " + base + ".bin could not be given its name: " + commitError + ".", words()));
    }
    if (!job_.keepTemp) {
        std::error_code ec;
        fs::remove(pathCaseBlind(command.args.front()), ec);
    }
    return true;
}

void Run::removeLinks()
{
    for (const auto &l : links_) {
        std::error_code ec;
        fs::remove(l, ec);
    }
    links_.clear();
}

// The authored folder must fit a single-layer DVD.
bool Run::dvdSizeCheck()
{
    const std::string folder = pathCaseBlind(plan_.videoTsFolder);
    const long long bytes = FolderBytes(folder);
    const long long room = plan_.dvd->discBytes - kDvdFileSystemReserve;
    if (bytes <= room)
        return true;
    startTool("");
    return fail(StepFailureMessage(step_, "",
                                   "The DVD-Video folder " + folder + " takes " + std::to_string(bytes) +
                                       " bytes, more than the " + std::to_string(room) +
                                       " a single-layer DVD leaves for it.",
                                   {}));
}

bool Run::dvdImage(const PlannedStep &s)
{
    const StepRunner::Snapshot before = runner_.snapshot(s.outputs);
    const StepVerdict verdict = runStep(s);
    if (!verdict.ok)
        return failStep(verdict);
    std::error_code ec;
    const auto size = static_cast<long long>(fs::file_size(pathCaseBlind(plan_.dvdImage), ec));
    if (!ec && size <= plan_.dvd->discBytes)
        return true;
    runner_.removeWritten(before);
    return fail(StepFailureMessage(step_, tool_,
                                   "The disc image " + plan_.dvdImage + " takes " + std::to_string(size) +
                                       " bytes, more than the " + std::to_string(plan_.dvd->discBytes) +
                                       " of a single-layer DVD.",
                                   words()));
}

// The parts of an earlier, larger set of the same name go (the user agreed to replace the set).
void Run::removeEarlierParts()
{
    for (const std::string &f : plan_.earlierParts) {
        std::error_code ec;
        const std::string real = pathCaseBlind(f);
        if (!fs::is_directory(fs::symlink_status(real, ec)))
            fs::remove(real, ec);
    }
}

RunResult Run::complete()
{
    removeEarlierParts();
    // 7: power-off first when asked, then the message.
    if (job_.shutDown)
        ForceShutdown(platform);
    const std::string text =
        !job_.isDvd() || job_.ripOnly()
            ? CompletionMessage(job_.output, job_.folder)
            : DvdCompletionMessage(pathCaseBlind(plan_.videoTsFolder), plan_.dvd->reencode ? *plan_.dvd->videoKbits : 0,
                                   plan_.dvdImage);
    message(text, true);
    result_.outcome = RunOutcome::Completed;
    return result_;
}

void Run::endOfRun()
{
    // The end of every run.
    removeLinks();
    // Kept work files stay in their folder; an empty folder goes either way.
    if (!job_.keepTemp || workFolder_.empty())
        workFolder_.remove();
    lock_.release();
    screen_.endOfRun();
    SetRunActive(false);
    ClearStop(); // the request was this run's
    {
        std::error_code ec;
        const std::string log = pathCaseBlind(platform.scratchFolder() + "/Vstrip_log.txt");
        if (fs::is_regular_file(log, ec))
            fs::remove(log, ec);
    }
    screen_.refresh();
}

} // namespace

RunResult RunJob(Platform &platform, RunScreen &screen, const JobBuild &build, const DiscScan &scan,
                 const RunEvents &events)
{
    Run run(platform, screen, build.job, scan, events);
    RunResult result = build.ok() ? run.go() : run.refuse(build.refusal);
    run.endOfRun();
    return result;
}

} // namespace tw
