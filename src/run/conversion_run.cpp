#include "run/conversion_run.h"
#include "scan/chosen_discs.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "base/case_blind.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "encode/encoder_batch.h"
#include "image/cell_times.h"
#include "image/vcd_imager_xml.h"
#include "platform/desktop.h"
#include "platform/stop_request.h"
#include "run/clean_work_folder.h"
#include "run/encoder_watch.h"
#include "run/file_name.h"
#include "run/force_shutdown.h"
#include "run/info_file_writer.h"
#include "run/job_writers.h"
#include "run/overwrite_check.h"
#include "run/partial_outputs.h"
#include "run/rip_chain.h"
#include "run/rip_controller.h"
#include "run/run_messages.h"
#include "run/run_progress.h"
#include "run/run_screen.h"
#include "run/stage_commands.h"
#include "run/step_runner.h"
#include "run/work_folder_cleanup.h"
#include "scan/entries.h"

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

class Run {
public:
    Run(Platform &platform, RunScreen &screen, const ConversionJob &job, const RunEvents &events)
        : screen_(screen), job_(job), platform(platform), events(events), runner_(platform, lineHandler())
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
    void show(RunStepKind step)
    {
        screen_.showStep(step);
        current_ = step;
        step_ = screen_.stepName(step);
        screen_.showStatus(kProgressCaption);
        part_ = 0;
        if (progress_)
            progress_->startStep(step);
        if (events.stepStarted)
            events.stepStarted(step, step_);
        showRunFigures();
        screen_.refresh();
    }
    void done(RunStepKind step)
    {
        screen_.showDone(step);
        screen_.showStatus(kProgressCaption);
        if (progress_)
            progress_->endStep();
        showRunFigures();
        if (events.stepDone && current_)
            events.stepDone(*current_, screen_.stepName(*current_));
        screen_.refresh();
    }
    void message(const std::string &text, bool completion = false)
    {
        result_.message = text;
        if (events.message)
            events.message(text, completion);
        screen_.refresh();
        screen_.desktop().messageBox(text);
    }
    // --- progress ---------------------------------------------------------------------------
    void planProgress(bool ripOnly)
    {
        std::vector<std::pair<RunStepKind, double>> steps;
        auto add = [&](RunStepKind k) { steps.push_back({k, RunStepWeight(k, job_.quality)}); };
        if (disc_)
            add(RunStepKind::Rip);
        if (!ripOnly || !disc_) {
            add(RunStepKind::FrameServer);
            add(RunStepKind::Audio);
            if (!job_.isDvd()) {
                add(RunStepKind::BatchList);
                add(RunStepKind::Encode);
                if (job_.output == OutputType::BinCueImage)
                    add(RunStepKind::Image);
            }
        }
        const double seconds = job_.chain.seconds.value_or(0);
        const double rate = job_.format == VideoFormat::NTSC ? 30000.0 / 1001.0 : 25.0;
        progress_.emplace(steps, seconds, rate);
        screen_.beginRunProgress();
        showRunFigures();
    }
    // The whole run's figures: the bar, its text and the window's title.
    void showRunFigures()
    {
        if (!progress_)
            return;
        const RunFigures fig = progress_->figures();
        screen_.showRunProgress(fig.runPercent, RunProgressText(fig));
    }
    // The user or a signal asked the run to stop: what the running step began goes, the
    // finished steps' work stays or goes as Delete Temp Files says, and the user is told.
    RunResult stop(const StepRunner::Snapshot *outputs)
    {
        if (outputs)
            runner_.removeWritten(*outputs);
        if (!job_.keepTemp)
            CleanWorkFolder(platform, job_);
        result_.kept = snapshot_.writtenSince();
        message(StoppedMessage(result_.kept));
        result_.outcome = RunOutcome::Stopped;
        return result_;
    }
    RunResult fail(const std::string &text)
    {
        if (!text.empty())
            message(text);
        result_.outcome = RunOutcome::Failed;
        return result_;
    }
    // The failure of the running step: what is wrong and what its tool last said (the step
    // runner has removed what the step began).
    // A step that failed, or that the user (or a signal) stopped: the runner has removed what it
    // wrote either way.
    RunResult failStep(const StepVerdict &verdict)
    {
        if (verdict.stopped || StopRequested())
            return stop(nullptr);
        return fail(StepFailureMessage(step_, tool_, verdict.problem, words()));
    }

    // --- tools ------------------------------------------------------------------------------
    ToolLineHandler lineHandler()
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
    void piece(const std::string &text)
    {
        const int pct = ProgressPercent(text);
        if (pct >= 0) {
            // A tool asked to stop may still report its end: the stopped step shows no more progress.
            if (pct != percent_ && !StopRequested()) {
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
            return;
        }
        const std::string t = trimBlanks(text);
        if (t.empty() || t[0] == '#')
            return;
        words_.push_back(t);
        while (words_.size() > 8)
            words_.pop_front();
        if (events.toolLine)
            events.toolLine(tool_, t);
    }
    void startTool(const std::string &name)
    {
        tool_ = name;
        words_.clear();
        percent_ = -1;
    }
    StepVerdict runStep(const Step &step)
    {
        startTool(toolName(step.command));
        return runner_.run(step);
    }
    std::vector<std::string> words() const { return {words_.begin(), words_.end()}; }

    // --- the run's parts ------------------------------------------------------------------------
    RunResult ripOnly();
    RunResult fullRun();
    bool inputSet(StageValues &v);
    bool frameServer(const StageValues &v);
    bool audio(const StageValues &v);
    std::optional<EncoderBatchResult> batchList(const StageValues &v);
    bool encode(const StageValues &v, const EncoderBatchResult &batch, std::vector<std::string> &mpegs);
    bool images(const StageValues &v, const std::vector<std::string> &mpegs);
    bool rip(const std::string &name, const std::string &infoStem);
    RunResult dvdBranch(const StageValues &v);
    RunResult complete(const std::string &text);
    bool replaceExisting();

    RunScreen &screen_; // shows the run: its step labels, progress and messages
    const ConversionJob &job_;
    Platform &platform;
    const RunEvents &events;
    RunResult result_;

    const std::string &w_ = job_.workFolder; // W: the work folder, without a trailing '/' ("" for the root)
    const std::string &n_ = job_.name;       // N: the file name, trimmed
    const bool disc_ = job_.inputIsDisc;     // the input is the disc

    std::optional<RunProgress> progress_;
    int part_ = 0; // the running step's tool, from 0
    FolderSnapshot snapshot_;

    std::optional<RunStepKind> current_; // the step whose label shows
    std::string step_;                   // the running step's name
    std::string tool_;                   // the running tool's name
    std::deque<std::string> words_;
    int percent_ = -1;
    StepRunner runner_;
};

RunResult Run::go()
{
    // Freeze. Quit stays usable: during a run it asks whether to stop it.
    screen_.freeze();
    SetRunActive(true);
    screen_.refresh();

    if (!replaceExisting())
        return refuse("");
    if (StopRequested())
        return stop(nullptr);
    snapshot_.take(w_);
    CleanWorkFolder(platform, job_);

    planProgress(job_.ripOnly());
    if (job_.ripOnly())
        return ripOnly();
    return fullRun();
}

// Files the run would write under a final name that exist already are replaced only when the
// user agrees (the window asks once; the command line needs --overwrite).
bool Run::replaceExisting()
{
    const std::vector<std::string> existing = ExistingFinalOutputs(job_);
    if (existing.empty())
        return true;
    if (events.replaceExisting)
        return events.replaceExisting(existing);
    return screen_.desktop().askYesNo(OverwriteQuestion(existing));
}

// Step 1: the rip into W as <name>_1.vob and on, the info file <infoStem>_1.twk, the chapter
// points, and the check for the rip's project file <name>.d2v.
bool Run::rip(const std::string &name, const std::string &infoStem)
{
    show(RunStepKind::Rip);
    std::vector<ExpectedOutput> expected;
    for (int i = 1; i <= 9; ++i)
        expected.push_back({w_ + "/" + name + "_" + std::to_string(i) + ".vob", OutputKind::File, {}, i == 1});
    expected.push_back({w_ + "/" + name + ".d2v", OutputKind::RipProject, job_.chain.seconds});
    expected.push_back({w_ + "/" + infoStem + "_1.twk", OutputKind::File, {}, false});
    const StepRunner::Snapshot outputs = runner_.snapshot(expected);
    auto removeWritten = [&] { runner_.removeWritten(outputs); };
    startTool("vStrip");
    const std::string first = w_ + "/" + name + "_1.vob";
    auto note = [&] { return StepFailureMessage(step_, tool_, "vStrip left no " + first + ".", words()); };
    CommandOutcome ripOutcome;
    const RipResult ripped = RipChain(platform, job_, name, lineHandler(), note, &ripOutcome);
    if (!ripped.result) {
        if (!ripped.message.empty())
            screen_.desktop().messageBox(ripped.message);
        if (StopRequested()) {
            stop(&outputs);
            return false;
        }
        removeWritten();
        fail("");
        return false;
    }
    if (StopRequested()) {
        stop(&outputs);
        return false;
    }
    const std::vector<std::string> ripWords = words();
    std::string error;
    if (!WriteInfoFile(job_, w_, infoStem, error)) {
        removeWritten();
        fail(StepFailureMessage(step_, "",
                                "The info file " + w_ + "/" + infoStem + "_1.twk could not be written: " + error, {}));
        return false;
    }
    if (const CellTimesResult cells = ReadCellTimes(platform, job_); cells.noDisc)
        screen_.desktop().messageBox(cells.error);
    if (!isFile(w_ + "/" + name + ".d2v")) {
        removeWritten();
        fail(RipErrorMessage(platform) + "\r\r" +
             StepFailureMessage(step_, "vStrip", "vStrip left no " + w_ + "/" + name + ".d2v.", ripWords));
        return false;
    }
    // How vStrip ended, and whether the rip holds the chain's length.
    const StepVerdict verdict = runner_.judge("vStrip", outputs, ripOutcome);
    if (!verdict.ok) {
        fail(StepFailureMessage(step_, "vStrip", verdict.problem, ripWords));
        return false;
    }
    done(RunStepKind::Rip);
    return true;
}

RunResult Run::ripOnly()
{
    // The rip and its info file carry the file name as it stands.
    if (!rip(job_.nameText, job_.nameText))
        return result_;
    return complete(CompletionMessage(job_.output, w_));
}

RunResult Run::fullRun()
{
    if (disc_ && !rip("riped", "Riped"))
        return result_;
    StageValues v;
    if (!inputSet(v) || !frameServer(v) || !audio(v))
        return result_;
    if (job_.isDvd())
        return dvdBranch(v);
    const std::optional<EncoderBatchResult> batch = batchList(v);
    if (!batch)
        return result_;
    std::vector<std::string> mpegs;
    if (!encode(v, *batch, mpegs))
        return result_;
    if (job_.output == OutputType::BinCueImage && !images(v, mpegs))
        return result_;
    return complete(CompletionMessage(job_.output, w_));
}

// The input set: folder S and name B, the set's VOB files and their list file.
bool Run::inputSet(StageValues &v)
{
    v.appFolder = platform.appFolder();
    v.workFolder = w_;
    if (disc_) {
        v.setFolder = w_ + "/";
        v.setName = "riped";
    } else {
        const std::string &info = job_.infoFile;
        const size_t slash = info.rfind('/');
        v.setFolder = slash == std::string::npos ? std::string() : platform.shortPath(info.substr(0, slash + 1));
        if (v.setFolder.empty()) {
            refuse("ERROR:\rThe folder of the info file \"" + info + "\" does not exist.");
            return false;
        }
        if (v.setFolder.back() != '/')
            v.setFolder += '/';
        const std::string name = info.substr(slash + 1);
        v.setName = name.size() > 6 ? name.substr(0, name.size() - 6) : std::string();
    }
    snapshot_.take(v.setFolder);
    v.fileName = n_;
    v.encodingType = job_.encoding;
    v.videoFormat = job_.format;
    v.audio = job_.audio;
    v.chain = job_.chain;
    const std::string &s = v.setFolder;

    // The set list file and L.
    std::string list;
    for (int i = 1; i <= 9; ++i) {
        const std::string vob = pathCaseBlind(s + v.setName + "_" + std::to_string(i) + ".vob");
        if (!isFile(vob))
            continue;
        v.vobFiles.push_back(vob);
        v.vobCount = i;
        list += vob + "\r\n";
    }
    std::string error;
    const std::string setList = pathCaseBlind(s + "Riped.lst");
    if (!writeWholeFile(setList, list, error)) {
        fail("ERROR:\rThe list of the VOB files " + setList + " could not be written: " + error);
        return false;
    }
    return true;
}

// Step 2: the frame server.
bool Run::frameServer(const StageValues &v)
{
    const std::string &s = v.setFolder;
    show(RunStepKind::FrameServer);
    if (v.vobFiles.empty()) {
        startTool("");
        fail(StepFailureMessage(step_, "",
                                "There are no VOB files to encode: none of " + s + v.setName + "_1.vob to " +
                                    v.setName + "_9.vob exists.",
                                {}));
        return false;
    }
    if (const StepVerdict verdict = runStep({FrameServerCommand(v), {{s + "Riped.d2v"}}}); !verdict.ok) {
        failStep(verdict);
        return false;
    }
    done(RunStepKind::FrameServer);
    return true;
}

// Step 3: the audio (vStrip joins the audio of several VOB files first for LPCM and MPEG).
bool Run::audio(const StageValues &v)
{
    const std::string &s = v.setFolder;
    show(RunStepKind::Audio);
    {
        const std::vector<Command> commands = ConvertAudioCommands(v);
        const std::string audio = AudioOutputFile(v);
        if (commands.empty()) {
            startTool("");
            fail(StepFailureMessage(step_, "", "There is no audio to convert.", {}));
            return false;
        }
        if (progress_)
            progress_->setParts(static_cast<int>(commands.size()));
        for (const Command &cmd : commands) {
            const bool join = cmd.program == v.appFolder + "/vStrip";
            // The WAV must last as long as the film (the AC3 of a "DVD" run is only looked at).
            const bool wav = !join && !job_.isDvd();
            const ExpectedOutput out{join ? s + "Riped_audio.vob" : audio, wav ? OutputKind::Wav : OutputKind::File,
                                     wav ? job_.chain.seconds : std::nullopt};
            const StepVerdict verdict = runStep({cmd, {out}});
            ++part_;
            if (!verdict.ok) {
                failStep(verdict);
                return false;
            }
        }
    }
    done(RunStepKind::Audio);
    return true;
}

// Step 4: the encoder's batch list.
std::optional<EncoderBatchResult> Run::batchList(const StageValues &v)
{
    const std::string &s = v.setFolder;
    show(RunStepKind::BatchList);
    const EncoderBatchResult batch = WriteEncoderBatch(platform, job_, s + "riped.d2v", s + "riped.wav", w_ + "/" + n_,
                                                       job_.aspectRatio, MotionSearchSpeed(job_.quality));
    if (!batch.parts || *batch.parts < 1 || !batch.written) {
        startTool("");
        fail(StepFailureMessage(step_, "",
                                "The encoder's batch list could not be written" +
                                    (batch.error.empty() ? std::string(".") : ": " + batch.error),
                                {}));
        return std::nullopt;
    }
    done(RunStepKind::BatchList);
    return batch;
}

// Step 5: the encoder, under watch; each part must hold its stretch of the film.
bool Run::encode(const StageValues &v, const EncoderBatchResult &batch, std::vector<std::string> &mpegs)
{
    show(RunStepKind::Encode);
    const int parts = *batch.parts;
    const std::string outputBase = w_ + "/" + n_;
    for (int k = 1; k <= parts; ++k)
        mpegs.push_back(parts == 1 ? outputBase + ".mpg" : outputBase + "_" + std::to_string(k) + ".mpg");
    {
        // Each part must hold its stretch of the film.
        Step encode{EncoderCommand(v.appFolder), {}};
        const std::optional<double> &film = job_.chain.seconds;
        for (size_t k = 0; k < mpegs.size(); ++k) {
            std::optional<double> length;
            if (k < batch.jobs.size() && film) {
                const BatchPart &job = batch.jobs[k];
                length =
                    (job.endTime < 0 ? *film : static_cast<double>(job.endTime)) - static_cast<double>(job.startTime);
            }
            encode.outputs.push_back({mpegs[k], OutputKind::Mpeg, length});
        }
        screen_.watchEncoder(mpegs.back());
        const StepVerdict verdict = runStep(encode);
        screen_.unwatchEncoder();
        if (!verdict.ok) {
            failStep(verdict);
            return false;
        }
    }
    if (!job_.keepTemp)
        CleanWorkFolder(platform, job_);
    done(RunStepKind::Encode);
    return true;
}

// Step 6: the disc images.
bool Run::images(const StageValues &v, const std::vector<std::string> &mpegs)
{
    const std::string &s = v.setFolder;
    const int parts = static_cast<int>(mpegs.size());
    show(RunStepKind::Image);
    startTool("");
    const VcdXmlResult xml = WriteVcdImagerXml(platform, job_, mpegs.front(), s + "CellTimes.txt", parts);
    if (xml.error == kNoFrameRateMessage)
        screen_.desktop().messageBox(kNoFrameRateMessage);
    if (xml.result != 1) {
        fail(std::string(kXmlTemplateError) + (xml.error.empty() ? "" : "\r" + xml.error));
        return false;
    }
    // The links that carry non-ASCII names to vcdxbuild go when the images are built or fail.
    struct RemoveLinks {
        const std::vector<std::string> &links;
        ~RemoveLinks()
        {
            for (const auto &l : links) {
                std::error_code ec;
                fs::remove(l, ec);
            }
        }
    } removeLinks{xml.links};
    if (progress_)
        progress_->setParts(2 * parts); // each image: a scan and a write
    for (int k = 1; k <= parts; ++k) {
        part_ = 2 * (k - 1);
        const std::string image = DiscImageBase(v, parts, k);
        // Written in a private folder; the pair takes its names once the image is whole.
        DiscImageTemp temp;
        if (std::string error; !temp.make(image, platform.scratchFolder(), error)) {
            fail(
                StepFailureMessage(step_, tool_, "The image " + image + ".bin could not be begun: " + error + ".", {}));
            return false;
        }
        Step build{TemporaryDiscImageCommand(v, parts, k, temp), {{temp.cue()}, {temp.bin()}}};
        build.discImageTool = true;
        build.subject = image + ".bin";
        build.shownOutputs = image + ".cue and " + image + ".bin";
        const StepRunner::Snapshot before = runner_.snapshot(build.outputs);
        if (const StepVerdict verdict = runStep(build); !verdict.ok) {
            failStep(verdict);
            return false;
        }
        std::string commitError;
        if (!CommitDiscImage(image, temp, commitError)) {
            runner_.removeWritten(before);
            fail(StepFailureMessage(step_, tool_,
                                    "The image " + image + ".bin could not be given its name: " + commitError + ".",
                                    words()));
            return false;
        }
        if (!job_.keepTemp) {
            std::error_code ec;
            fs::remove(pathCaseBlind(DiscImageDescription(v, parts, k)), ec);
        }
    }
    done(RunStepKind::Image);
    return true;
}

// "DVD": a set that fits a single-layer DVD as it is gets its video stream pulled out; one that
// does not has it re-encoded at the bitrate that fills the disc (steps 4 and 5). Either stream is
// authored with the AC3 sound into a DVD-Video folder, whose size is checked against the disc;
// "Make Bin/Cue Image" makes its disc image in step 6.
RunResult Run::dvdBranch(const StageValues &v)
{
    step_ = "The DVD stream preparation";
    startTool("");
    const DvdStreamPlan plan = PlanDvdStreams(v);
    if (!plan.ok || (plan.reencode && !plan.videoKbits))
        return fail(StepFailureMessage(step_, "", plan.error, {}));
    const std::string &s = v.setFolder;
    const std::string m2v = DvdVideoStream(v);
    const std::vector<Command> streams = DvdStreamCommands(v); // vstrip.bat, ifoedit.bat
    if (plan.reencode) {
        // The bitrate worked out is shown where the window shows the video bitrate.
        const std::string kbits = std::to_string(*plan.videoKbits);
        screen_.showVideoBitrate(kbits);
        // Step 4: the encoder's DVD job.
        show(RunStepKind::BatchList);
        const EncoderBatchResult batch =
            WriteDvdEncoderBatch(platform, kbits, job_.format, job_.formatText, s + "riped.d2v", s + "riped.ac3", m2v,
                                 job_.aspectRatio, MotionSearchSpeed(job_.quality));
        if (!batch.written) {
            startTool("");
            return fail(StepFailureMessage(step_, "",
                                           "The encoder's batch list could not be written" +
                                               (batch.error.empty() ? std::string(".") : ": " + batch.error),
                                           {}));
        }
        done(RunStepKind::BatchList);
        // Step 5: the encoder, under watch.
        show(RunStepKind::Encode);
        screen_.watchEncoder(m2v);
        const StepVerdict verdict = runStep({EncoderCommand(v.appFolder), {{m2v}}});
        screen_.unwatchEncoder();
        if (!verdict.ok)
            return failStep(verdict);
        done(RunStepKind::Encode);
        step_ = "The DVD authoring";
    } else if (const StepVerdict verdict = runStep({streams[0], {{m2v}}}); !verdict.ok) {
        return failStep(verdict);
    }
    if (const StepVerdict verdict = runStep({streams[1], {{s + "VIDEO_TS/VIDEO_TS.IFO"}}}); !verdict.ok)
        return failStep(verdict);
    const std::string folder = pathCaseBlind(s + "VIDEO_TS");
    const long long bytes = FolderBytes(folder);
    const long long room = plan.discBytes - kDvdFileSystemReserve;
    if (bytes > room) {
        startTool("");
        return fail(StepFailureMessage(step_, "",
                                       "The DVD-Video folder " + folder + " takes " + std::to_string(bytes) +
                                           " bytes, more than the " + std::to_string(room) +
                                           " a single-layer DVD leaves for it.",
                                       {}));
    }
    if (!job_.keepTemp)
        CleanWorkFolder(platform, job_);
    std::string image;
    if (job_.output == OutputType::BinCueImage) {
        // Step 6: the disc image.
        show(RunStepKind::Image);
        image = DvdImagePath(v);
        const Step build{DvdImageCommand(v), {{image}}};
        const StepRunner::Snapshot before = runner_.snapshot(build.outputs);
        if (const StepVerdict verdict = runStep(build); !verdict.ok)
            return failStep(verdict);
        std::error_code ec;
        const auto size = static_cast<long long>(fs::file_size(pathCaseBlind(image), ec));
        if (ec || size > plan.discBytes) {
            runner_.removeWritten(before);
            return fail(StepFailureMessage(step_, tool_,
                                           "The disc image " + image + " takes " + std::to_string(size) +
                                               " bytes, more than the " + std::to_string(plan.discBytes) +
                                               " of a single-layer DVD.",
                                           words()));
        }
        done(RunStepKind::Image);
    }
    return complete(DvdCompletionMessage(folder, plan.reencode ? *plan.videoKbits : 0, image));
}

RunResult Run::complete(const std::string &text)
{
    // 7: power-off first when asked, then the message.
    if (job_.shutDown)
        ForceShutdown(platform);
    message(text, true);
    result_.outcome = RunOutcome::Completed;
    return result_;
}

void Run::endOfRun()
{
    // The end of every run.
    screen_.endOfRun(job_);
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

RunResult RunJob(Platform &platform, RunScreen &screen, const JobBuild &build, const RunEvents &events)
{
    Run run(platform, screen, build.job, events);
    RunResult result = build.ok() ? run.go() : run.refuse(build.refusal);
    run.endOfRun();
    return result;
}

} // namespace tw
