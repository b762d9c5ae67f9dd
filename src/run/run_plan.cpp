// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/case_blind.h"
#include "base/text.h"
#include "common/disc_image.h"
#include "encode/encoder_batch.h"
#include "encode/encoder_dvd_job.h"
#include "image/cell_times.h"
#include "platform/platform.h"
#include "run/file_name.h"
#include "run/info_file_writer.h"
#include "run/input_guard.h"
#include "run/overwrite_check.h"
#include "run/rip_command.h"
#include "run/run_messages.h"
#include "run/run_work_folder.h"
#include "run/work_names.h"
#include "scan/drive_detect.h"

namespace tw {

namespace fs = std::filesystem;

namespace {

// vStrip starts a new piece before one would pass 1024 MB.
constexpr long long kRipPieceBytes = 1024LL * 1024 * 1024;

std::string twoDigits(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// The size of a file of a disc (a folder, or inside an image); 0 when there is none.
long long discFileBytes(const std::string &path)
{
    DiscFile f;
    return findDiscFile(path, f) ? static_cast<long long>(f.size) : 0;
}

class Planner {
public:
    Planner(const ConversionJob &job, const DiscScan &scan, const std::string &app, const std::string &scratch,
            const std::string &work)
        : job(job), scan(scan)
    {
        plan.appFolder = app;
        plan.scratchFolder = scratch;
        plan.workFolder = work.empty() ? PlannedWorkFolder(job) : work;
        discFolder_ = job.inputIsDisc() ? FindOnDisc(job.discRoot, "video_ts").value_or(job.discRoot + "video_ts") + "/"
                                        : std::string();
    }

    RunPlan build(const std::vector<int> *known);

private:
    RunPlan steps(const std::vector<int> *known);
    PlannedStep &add(StepAction action, RunStepKind label)
    {
        PlannedStep s;
        s.action = action;
        s.label = label;
        s.name = RunStepCaption(label);
        s.weight = RunStepWeight(label, job.quality);
        plan.steps.push_back(s);
        return plan.steps.back();
    }
    PlannedStep &tool(RunStepKind label, Command command, std::vector<ExpectedOutput> outputs)
    {
        PlannedStep &s = add(StepAction::Tool, label);
        s.command = std::move(command);
        s.outputs = std::move(outputs);
        return s;
    }
    std::string ifoPath() const;
    bool inputSet(const std::vector<int> *known);
    void rip(const std::string &name, const std::string &infoStem);
    void chapters();
    void setList();
    void audio();
    bool encode();
    void images();
    bool dvd();
    void dvdAuthoring(const DvdStreamPlan &dvd);
    long long vobBytesAtMost() const;
    std::vector<int> predictedPieces() const;

    const ConversionJob &job;
    const DiscScan &scan;
    std::string discFolder_; // the disc's video_ts folder, with '/'
    RunPlan plan;
};

std::string Planner::ifoPath() const
{
    const std::string name = "vts_" + twoDigits(job.chain.titleSet) + "_0.ifo";
    return FindOnDisc(discFolder_, name).value_or(pathInFolderCaseBlind(discFolder_, name));
}

// What a rip of the chain can take at most: the scan's record of it, else its title set's files.
long long Planner::vobBytesAtMost() const
{
    if (const ScannedChain *c = scan.find(job.chain.titleSet, job.chain.number); c && c->bytesAtMost() > 0)
        return c->bytesAtMost();
    long long total = 0;
    for (int i = 1; i <= 9; ++i)
        if (const auto vob =
                FindOnDisc(discFolder_, "vts_" + twoDigits(job.chain.titleSet) + "_" + std::to_string(i) + ".vob"))
            total += discFileBytes(*vob);
    return total;
}

std::vector<int> Planner::predictedPieces() const
{
    const long long pieces = std::clamp((vobBytesAtMost() + kRipPieceBytes - 1) / kRipPieceBytes, 1LL, 9LL);
    std::vector<int> numbers;
    for (int i = 1; i <= pieces; ++i)
        numbers.push_back(i);
    return numbers;
}

// The input set: folder S and name B, and the set's VOB files (those that exist for an info file;
// for a disc, those the rip will make).
bool Planner::inputSet(const std::vector<int> *known)
{
    if (job.inputIsDisc()) {
        // A full run's rip is a work file; a rip the user asked for is an output.
        plan.setFolder = (job.ripOnly() ? job.folder : plan.workFolder) + "/";
        plan.setName = job.ripOnly() ? job.name : work::kRipName;
    } else {
        const std::string &info = job.infoFile;
        const size_t slash = info.rfind('/');
        plan.setFolder = slash == std::string::npos ? std::string() : info.substr(0, slash + 1);
        plan.setName = info.size() - slash - 1 > 6 ? info.substr(slash + 1, info.size() - slash - 7) : std::string();
        std::error_code ec;
        if (plan.setFolder.empty() || !fs::is_directory(plan.setFolder, ec)) {
            plan.refusal = "ERROR:\rThe folder of the info file \"" + info + "\" does not exist.";
            return false;
        }
    }
    std::vector<int> numbers;
    if (known)
        numbers = *known;
    else if (job.inputIsDisc())
        numbers = predictedPieces();
    else
        for (int i = 1; i <= 9; ++i)
            if (findInFolderCaseBlind(plan.setFolder, plan.setName + "_" + std::to_string(i) + ".vob"))
                numbers.push_back(i);
    for (int i : numbers) {
        const std::string vob = plan.setFolder + plan.setName + "_" + std::to_string(i) + ".vob";
        plan.vobFiles.push_back(job.inputIsDisc() ? vob : pathCaseBlind(vob));
    }
    plan.vobNumbers = numbers;
    return true;
}

// Step 1: the rip into the set's folder as <name>_1.vob and on with its project <name>.d2v, the
// info file <infoStem>_1.twk and the chapters.
void Planner::rip(const std::string &name, const std::string &infoStem)
{
    const std::string &w = plan.setFolder;
    PlannedStep &r = add(StepAction::Rip, RunStepKind::Rip);
    r.writes = plan.scratchFolder + "/" + kVobListName;
    for (int i = 1; i <= 9; ++i)
        if (const auto vob =
                FindOnDisc(discFolder_, "vts_" + twoDigits(job.chain.titleSet) + "_" + std::to_string(i) + ".vob"))
            r.content += *vob + "\r\n";
    r.command = RipCommand(plan.appFolder, r.writes, ifoPath(), w, name, job.chain.number, job.audio);
    for (int i = 1; i <= 9; ++i)
        r.outputs.emplace_back(w + name + "_" + std::to_string(i) + ".vob", OutputKind::File, std::nullopt, i == 1);
    r.outputs.emplace_back(w + name + ".d2v", OutputKind::RipProject, job.chain.seconds());
    if (!job.ripOnly()) {
        for (const auto &vob : plan.vobFiles)
            plan.workFiles.push_back(vob);
        plan.workFiles.push_back(w + name + ".d2v");
    }

    PlannedStep &info = add(StepAction::InfoFile, RunStepKind::Rip);
    info.weight = 0;
    info.writes = w + infoStem + "_1.twk";
    info.content = InfoFileText(job);
    if (!job.ripOnly())
        plan.workFiles.push_back(info.writes);
    chapters();
}

// ChapterXtractor on the chain's IFO; its chapter starts become the cell times file (beside the
// rip the user asked for, where a later run from its info file reads them).
void Planner::chapters()
{
    const std::string w = plan.workFolder + "/";
    const std::string ifo = job.discRoot + "video_ts/VTS_" + twoDigits(job.chain.titleSet) + "_0.IFO";
    PlannedStep &c = add(StepAction::ChapterTimes, RunStepKind::Rip);
    c.weight = 0;
    c.command = chapterToolCommand(plan.appFolder, ifo, w + work::kCellTimesTool, job.chain.number);
    c.outputs.emplace_back(w + work::kCellTimesTool);
    c.writes = plan.cellTimes;
    plan.workFiles.push_back(c.writes);
}

void Planner::setList()
{
    PlannedStep &s = add(StepAction::SetList, RunStepKind::FrameServer);
    s.weight = 0;
    s.writes = plan.workFolder + "/" + work::kSetList;
    for (const auto &vob : plan.vobFiles)
        s.content += vob + "\r\n";
    plan.workFiles.push_back(s.writes);
}

// Step 3: the audio (vStrip joins the audio of several VOB files first for LPCM and MPEG).
void Planner::audio()
{
    const std::vector<Command> commands = ConvertAudioCommands(job, plan);
    for (const Command &cmd : commands) {
        const bool join = cmd.program == plan.appFolder + "/vStrip";
        // The WAV must last as long as the film (the AC3 of a "DVD" run is only looked at).
        const bool wav = !join && !job.isDvd();
        const std::string out = join ? plan.workFolder + "/" + work::kJoinedAudio : AudioOutputFile(job, plan);
        plan.workFiles.push_back(out);
        tool(RunStepKind::Audio, cmd,
             {{out, wav ? OutputKind::Wav : OutputKind::File,
               wav ? std::optional<double>(job.chain.seconds()) : std::nullopt}})
            .weight /= static_cast<double>(commands.size());
    }
}

// Steps 4 and 5: the batch list and the encoder; each MPEG part must hold its stretch of the film.
bool Planner::encode()
{
    EncoderBatchInput in;
    in.type = job.encoding;
    in.chainSeconds = job.chain.seconds();
    in.split = job.split;
    in.cdCount = job.cdCount;
    in.videoKbits = job.videoKbits;
    in.audioKbits = job.audioKbits;
    in.format = job.format;
    in.aspectRatio = AspectRatioNumber(job.aspect);
    in.motionSearchSpeed = MotionSearchSpeed(job.quality);
    in.videoSource = plan.workFolder + "/" + work::kProjectRead;
    in.audioSource = plan.workFolder + "/" + work::kWav;
    in.outputBase = job.folder + "/" + job.name;
    const EncoderBatchPlan batch = planEncoderBatch(in);
    if (!batch.error.empty()) {
        plan.refusal = "ERROR:\r" + batch.error;
        return false;
    }
    PlannedStep &list = add(StepAction::BatchList, RunStepKind::BatchList);
    list.writes = encoderBatchPath(plan.scratchFolder);
    list.content = encoderBatchText(in, batch);
    PlannedStep &enc = add(StepAction::Encode, RunStepKind::Encode);
    enc.command = EncoderCommand(plan.appFolder);
    enc.weight *= EncodeSizeFactor(job.encoding);
    for (const BatchPart &part : batch.jobs) {
        const double end = part.endTime < 0 ? job.chain.seconds() : static_cast<double>(part.endTime);
        enc.outputs.emplace_back(part.outputFile, OutputKind::Mpeg, end - static_cast<double>(part.startTime));
        plan.mpegFiles.push_back(part.outputFile);
        plan.outputs.push_back(part.outputFile);
    }
    plan.parts = batch.jobs;
    if (!job.keepTemp)
        add(StepAction::CleanWork, RunStepKind::Encode).weight = 0;
    return true;
}

// Step 6: a description per volume, then each volume's image under temporary names.
void Planner::images()
{
    const int volumes = static_cast<int>(plan.mpegFiles.size());
    add(StepAction::Descriptions, RunStepKind::Image).weight = 0;
    for (int k = 1; k <= volumes; ++k) {
        const std::string image = DiscImageBase(job, volumes, k);
        PlannedStep &s = add(StepAction::DiscImage, RunStepKind::Image);
        s.weight /= volumes;
        // The private folder's name is made when the step starts (DiscImageTemp).
        const std::string temp = PlannedDiscImageFolder(image) + "/" + fs::path(image).filename().string();
        s.command = TemporaryDiscImageCommand(job, plan.appFolder, volumes, k, temp + ".cue", temp + ".bin");
        s.outputs = {{temp + ".cue"}, {temp + ".bin"}};
        s.parts = 2; // vcdxbuild scans its stream, then writes the image
        s.judge = LineJudge::DiscImage;
        s.volume = k;
        plan.workFiles.push_back(DiscImageDescription(job, volumes, k));
        plan.outputs.push_back(image + ".bin");
        plan.outputs.push_back(image + ".cue");
    }
}

// "DVD": decided here from the sizes the scan knows (or the set's files): a set that fits a
// single-layer DVD as it is gets its video stream pulled out; one that does not is re-encoded at
// the bitrate that fills the disc. The AC3 sound is planned at its 384 kbit/s.
bool Planner::dvd()
{
    DvdSizes sizes;
    sizes.seconds = job.chain.seconds();
    // An AC3 frame (32 ms, 1536 bytes) more than the seconds hold.
    sizes.ac3Bytes = static_cast<long long>(std::ceil(sizes.seconds)) * kDvdAc3BytesPerSecond + 1536;
    if (job.inputIsDisc())
        sizes.vobBytes = vobBytesAtMost();
    else
        for (const auto &vob : plan.vobFiles)
            sizes.vobBytes += discFileBytes(vob);
    const DvdStreamPlan d = PlanDvdStreams(sizes, DvdDiscBytes());
    if (d.reencode && !d.videoKbits) {
        plan.refusal = StepFailureMessage("The DVD stream preparation", "", d.error, {});
        return false;
    }
    plan.dvd = d;
    const std::string m2v = DvdVideoStream(plan);
    if (d.reencode) {
        DvdJobValues values;
        values.ntsc = job.format == VideoFormat::NTSC;
        values.aspectRatio = AspectRatioNumber(job.aspect);
        values.wide = IsWideAspectNumber(values.aspectRatio);
        values.videoBitrate = *d.videoKbits * 1000;
        values.motionSearchSpeed = MotionSearchSpeed(job.quality);
        values.videoSource = plan.workFolder + "/" + work::kProjectRead;
        values.audioSource = plan.workFolder + "/" + work::kAc3;
        values.outputFile = m2v;
        PlannedStep &list = add(StepAction::BatchList, RunStepKind::BatchList);
        list.writes = encoderBatchPath(plan.scratchFolder);
        list.content = dvdBatchText(values);
        PlannedStep &enc = add(StepAction::Encode, RunStepKind::Encode);
        enc.command = EncoderCommand(plan.appFolder);
        enc.weight *= EncodeSizeFactor(EncoderType::DVD);
        enc.outputs.emplace_back(m2v);
        plan.mpegFiles.push_back(m2v);
    }
    plan.workFiles.push_back(m2v);
    dvdAuthoring(d);
    return true;
}

void Planner::dvdAuthoring(const DvdStreamPlan &d)
{
    const std::vector<Command> streams = DvdStreamCommands(plan); // vstrip.bat, ifoedit.bat
    if (!d.reencode) {
        PlannedStep &demux = tool(RunStepKind::Authoring, streams[0], {{DvdVideoStream(plan)}});
        demux.name = "The DVD stream preparation";
        demux.labelled = false;
    }
    const std::string videoTs = DvdOutputFolder(plan) + "VIDEO_TS";
    PlannedStep &author = tool(RunStepKind::Authoring, streams[1], {{videoTs + "/VIDEO_TS.IFO"}});
    author.name = "The DVD authoring";
    author.labelled = false;
    author.replaces = videoTs;
    PlannedStep &check = add(StepAction::DvdSizeCheck, RunStepKind::Authoring);
    check.name = "The DVD authoring";
    check.labelled = false;
    check.weight = 0;
    plan.videoTsFolder = videoTs;
    plan.outputs.push_back(plan.videoTsFolder);
    if (!job.keepTemp)
        add(StepAction::CleanWork, RunStepKind::Authoring).labelled = false;
    plan.steps.back().weight = 0;
    if (job.output != OutputType::BinCueImage)
        return;
    plan.dvdImage = DvdImagePath(job);
    PlannedStep &image = add(StepAction::DvdImage, RunStepKind::Image);
    image.name = kDvdImageCaption;
    image.command = DvdImageCommand(job, plan);
    image.outputs.emplace_back(plan.dvdImage);
    image.replaces = plan.dvdImage;
    plan.outputs.push_back(plan.dvdImage);
}

// Each work file once (the frame server's project replaces the rip's, whose name differs only in
// letter case).
void dedupeCaseBlind(std::vector<std::string> &paths)
{
    std::vector<std::string> kept;
    for (const auto &p : paths)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const std::string &k) { return toLowerAscii(k) == toLowerAscii(p); }))
            kept.push_back(p);
    paths = kept;
}

bool containsCaseBlind(const std::vector<std::string> &paths, const std::string &path)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string &p) { return toLowerAscii(p) == toLowerAscii(path); });
}

// Every name a set of the job's name and output can have: the VOB pieces, project and info file
// of a rip; the MPEG files, descriptions and images of one volume or of nine; a "DVD" run's image.
std::vector<std::string> setNames(const ConversionJob &job)
{
    const std::string base = job.folder + "/" + job.name;
    std::vector<std::string> names;
    if (job.ripOnly()) {
        for (int k = 1; k <= 9; ++k)
            names.push_back(base + "_" + std::to_string(k) + ".vob");
        return {names.begin(), names.end()};
    }
    if (job.isDvd())
        return {base + ".iso"};
    for (const char *one : {".mpg", ".xml", ".bin", ".cue"})
        names.push_back(base + one);
    for (int k = 1; k <= 9; ++k) {
        const std::string n = std::to_string(k);
        for (const std::string &part : {base + "_" + n + ".mpg", base + "_" + n + ".xml", base + "_Disc_" + n + ".bin",
                                        base + "_Disc_" + n + ".cue"})
            names.push_back(part);
    }
    return names;
}

RunPlan Planner::build(const std::vector<int> *known)
{
    RunPlan built = steps(known);
    dedupeCaseBlind(built.workFiles);
    if (!built.ok())
        return built;
    std::vector<std::string> written = built.outputs;
    written.insert(written.end(), built.workFiles.begin(), built.workFiles.end());
    built.refusal = OutputTouchesInput(job, written);
    if (!built.ok())
        return built;
    // The parts of an earlier set of the same name that this run does not write again.
    for (const std::string &name : setNames(job))
        if (!containsCaseBlind(built.outputs, name) && !containsCaseBlind(built.workFiles, name))
            built.earlierParts.push_back(name);
    return built;
}

RunPlan Planner::steps(const std::vector<int> *known)
{
    if (!IsPlainFileName(job.name)) {
        plan.refusal = kFileNameRefused;
        return plan;
    }
    // The disc the scan read must still be there.
    if (job.inputIsDisc() && !HoldsDvdVideo(job.discRoot)) {
        plan.refusal = kNoDvdDiscMessage;
        return plan;
    }
    if (!inputSet(known))
        return plan;
    plan.dvdFolder = job.inputIsDisc() ? job.folder + "/" : plan.setFolder;
    // A full run's own chapter starts, or those its rip's (or the earlier rip's) info file has beside it.
    plan.cellTimes = (job.inputIsDisc() && !job.ripOnly() ? plan.workFolder + "/" : plan.setFolder) + work::kCellTimes;
    if (job.ripOnly()) {
        rip(job.name, job.name);
        const std::string w = job.folder + "/" + job.name;
        plan.outputs = plan.vobFiles;
        plan.outputs.push_back(w + ".d2v");
        plan.outputs.push_back(w + "_1.twk");
        return plan;
    }
    if (job.inputIsDisc())
        rip(work::kRipName, work::kInfoStem);
    setList();
    tool(RunStepKind::FrameServer, FrameServerCommand(job, plan), {{plan.workFolder + "/" + work::kProject}});
    plan.workFiles.push_back(plan.workFolder + "/" + work::kProject);
    audio();
    if (job.isDvd()) {
        dvd();
        return plan;
    }
    if (encode() && job.output == OutputType::BinCueImage)
        images();
    return plan;
}

} // namespace

double EncodeSizeFactor(EncoderType type)
{
    switch (type) {
    case EncoderType::VCD:
    case EncoderType::XVCD:
        return 1.0; // 352 x 288 (240) MPEG-1: what the encode weight is measured for
    case EncoderType::SVCD:
    case EncoderType::XSVCD:
        return 2.5; // 480 x 576 (480) MPEG-2: 2.7 times the pictures' area
    case EncoderType::DVD:
        break;
    }
    return 8.0; // 720 x 576 (480) MPEG-2 in two passes: 4.1 times the area, twice over
}

std::vector<std::pair<RunStepKind, double>> RunPlan::progressSteps() const
{
    std::vector<std::pair<RunStepKind, double>> groups;
    for (const PlannedStep &s : steps) {
        if (groups.empty() || groups.back().first != s.label)
            groups.emplace_back(s.label, 0.0);
        groups.back().second += s.weight;
    }
    return groups;
}

int RunPlan::partsOf(RunStepKind label) const
{
    int parts = 0;
    for (const PlannedStep &s : steps)
        if (s.label == label && s.command)
            parts += s.parts;
    return std::max(parts, 1);
}

RunPlan BuildRunPlan(const ConversionJob &job, const DiscScan &scan, const std::string &appFolder,
                     const std::string &scratchFolder, const std::string &workFolder)
{
    return Planner(job, scan, appFolder, scratchFolder, workFolder).build(nullptr);
}

RunPlan BuildRunPlan(const ConversionJob &job, const DiscScan &scan, const std::string &appFolder,
                     const std::string &scratchFolder, const std::vector<int> &vobNumbers,
                     const std::string &workFolder)
{
    return Planner(job, scan, appFolder, scratchFolder, workFolder).build(&vobNumbers);
}

RunPlan BuildRunPlan(Platform &platform, const ConversionJob &job, const DiscScan &scan)
{
    return BuildRunPlan(job, scan, platform.appFolder(), platform.scratchFolder());
}

namespace {

void addSection(std::string &text, const std::string &heading, const std::vector<std::string> &paths)
{
    text += heading + "\n";
    for (const auto &p : paths)
        text += "    " + p + "\n";
    if (paths.empty())
        text += "    (none)\n";
}

// What a step shows of itself: the file it writes, the command it runs, the files it must make.
void addStep(std::string &text, const PlannedStep &s)
{
    if (!s.writes.empty() && s.action != StepAction::ChapterTimes)
        text += "    writes " + s.writes + "\n";
    if (s.command)
        text += "    runs   " + s.command->text() + "\n";
    for (const ExpectedOutput &o : s.outputs)
        if (o.required)
            text += "    makes  " + o.path + "\n";
    if (s.action == StepAction::ChapterTimes)
        text += "    writes " + s.writes + "\n";
}

} // namespace

std::string RunPlanText(const RunPlan &plan)
{
    if (!plan.ok())
        return plan.refusal + "\n";
    std::string text;
    std::string shown;
    for (const PlannedStep &s : plan.steps) {
        if (s.name != shown) {
            text += s.name + "\n";
            shown = s.name;
        }
        addStep(text, s);
    }
    addSection(text, "Files it would write:", plan.outputs);
    addSection(text, "Files it would replace:", ExistingFinalOutputs(plan));
    addSection(text, "Work files:", plan.workFiles);
    return text;
}

void AgreeToReplace(RunPlan &plan, const std::vector<std::string> &existing)
{
    for (PlannedStep &s : plan.steps) {
        if (s.replaces.empty() || !s.command || !containsCaseBlind(existing, pathCaseBlind(s.replaces)))
            continue;
        std::vector<std::string> &args = s.command->args;
        if (args.empty() || args.front() != "--replace")
            args.insert(args.begin(), "--replace");
        if (!s.command->shownArgs.empty() && s.command->shownArgs.front() != "--replace")
            s.command->shownArgs.insert(s.command->shownArgs.begin(), "--replace");
    }
}

std::vector<std::string> PlannedCommands(const RunPlan &plan)
{
    std::vector<std::string> commands;
    for (const PlannedStep &s : plan.steps)
        if (s.command)
            commands.push_back(s.command->text());
    return commands;
}

} // namespace tw
