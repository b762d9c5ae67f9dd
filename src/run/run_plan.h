// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a conversion run, worked out once from the job and the disc's scan before anything
// runs: the steps in order, each with the tool it starts (its command line), the files it must
// leave and how long they must be, the file the run writes itself, its share of the run's time
// and how its tool's lines are judged; the files the run will leave under their final names and
// its own work files. The overwrite check, the progress plan, the names of the MPEG files, VOB
// files and images, the completion message and `tarnwick-cli convert --dry-run` all read it.
//
// What no one can know before step 1 is how many VOB pieces the rip of a disc makes (the plan
// takes one per 1 GB of what the chain's cells can hold at most); the run builds the plan again
// with the real count once the rip has made them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/encoder_batch.h"
#include "platform/command.h"
#include "run/conversion_job.h"
#include "run/run_progress.h"
#include "run/stage_commands.h"
#include "run/step_runner.h"

namespace tw {

class Platform;

// What the run does for a step.
enum class StepAction {
    Rip,          // vStrip rips the chain into VOB pieces (its source list written first)
    InfoFile,     // the rip's info file
    ChapterTimes, // ChapterXtractor writes the chain's chapter starts; the run keeps them as cell times
    SetList,      // the list of the set's VOB files
    Tool,         // a tool that makes its outputs (frame server, audio, DVD streams and authoring)
    BatchList,    // the encoder's batch list
    Encode,       // the encoder, under watch
    CleanWork,    // the work files the encode no longer needs go (Delete Temp Files)
    Descriptions, // the VCDImager description of every volume
    DiscImage,    // vcdxbuild builds one volume's image under temporary names; the run names it
    DvdSizeCheck, // the authored DVD-Video folder must fit the disc
    DvdImage,     // the DVD-Video folder's disc image
};

// How a step's tool lines are read beyond its progress: vcdxbuild's warnings of a broken disc.
enum class LineJudge { Progress, DiscImage };

struct PlannedStep {
    StepAction action = StepAction::Tool;
    RunStepKind label = RunStepKind::Rip; // the label it is shown under
    bool labelled = true;                 // false: it shows no label of its own (the DVD authoring)
    std::string name;                     // the step's name in messages ("Step 2: Frame Serving with DVD2AVI")
    std::optional<Command> command;       // the tool it starts
    std::vector<ExpectedOutput> outputs;  // what it must leave
    std::string writes;                   // the file the run writes itself, or ""
    std::string content;                  // its bytes, when the plan knows them
    double weight = 0;                    // its share of the run's time (seconds of work per second of film)
    int parts = 1;                        // how many halves its tool reports progress for (vcdxbuild: 2)
    LineJudge judge = LineJudge::Progress;
    int volume = 0; // the disc image's volume, from 1 (DiscImage)
    // The final output its tool puts in place itself (the DVD-Video folder, the DVD image), which
    // the tool leaves as it is when it exists unless it is told --replace; or "".
    std::string replaces;
};

struct RunPlan {
    std::string refusal; // why the job cannot run, or ""
    bool ok() const { return refusal.empty(); }

    std::string appFolder;     // A: where the tools lie
    std::string scratchFolder; // the process's private folder (the batch list, the rip's source list)
    // The run's own private folder inside the output folder (made when the run starts; a plan
    // made before shows PlannedWorkFolder's name): every work file goes there.
    std::string workFolder;
    std::string setFolder;              // S, ending with '/': the folder of the VOB files the encode reads
                                        // (the work folder for a disc's input, else the info file's)
    std::string dvdFolder;              // "DVD": where VIDEO_TS is authored, ending with '/'
    std::string cellTimes;              // the chain's chapter starts the descriptions read
    std::string setName;                // B: "riped", or the info file's stem
    std::vector<int> vobNumbers;        // the set's VOB files by number (predicted for a disc)
    std::vector<std::string> vobFiles;  // their paths (L)
    std::vector<std::string> mpegFiles; // the MPEG file of each part
    std::vector<BatchPart> parts;       // the time range of each part
    std::optional<DvdStreamPlan> dvd;   // "DVD": fits as it is, or re-encoded at its bitrate
    std::vector<PlannedStep> steps;
    // The files (and DVD folders) the run leaves under their final names, in the order it writes them.
    std::vector<std::string> outputs;
    // The run's own files (the rip, its project and info file, the cell times, the set list, the
    // frame server's project, the sound, the descriptions, the DVD streams), in the order it writes them.
    std::vector<std::string> workFiles;
    // The other names of a set of the same name (the parts of an earlier, larger set: N_3.mpg beside
    // a new N_1.mpg and N_2.mpg): asked about with the outputs when they exist, removed when the run
    // has completed.
    std::vector<std::string> earlierParts;
    std::string videoTsFolder; // "DVD": the authored folder
    std::string dvdImage;      // "DVD" with "Make Bin/Cue Image": the disc image

    // The progress plan: one entry per label, with the summed weights of its steps.
    std::vector<std::pair<RunStepKind, double>> progressSteps() const;
    // The number of tool parts under a label (the progress of a step that runs several tools).
    int partsOf(RunStepKind label) const;
};

// How much more an encode of the type costs than a Video CD's, for the progress plan.
double EncodeSizeFactor(EncoderType type);

// The plan of the job on the disc the scan found (the scan's record of the chosen chain gives the
// size of the rip); runs nothing and writes nothing. `appFolder` and `scratchFolder` are where the
// tools lie and where the batch list and the source list go; `workFolder` is the run's private
// folder once made ("": the name a plan shows before, PlannedWorkFolder).
RunPlan BuildRunPlan(const ConversionJob &job, const DiscScan &scan, const std::string &appFolder,
                     const std::string &scratchFolder, const std::string &workFolder = {});
// The same for a known set of VOB pieces (after the rip: the pieces it made).
RunPlan BuildRunPlan(const ConversionJob &job, const DiscScan &scan, const std::string &appFolder,
                     const std::string &scratchFolder, const std::vector<int> &vobNumbers,
                     const std::string &workFolder = {});
// The plan on this platform's application and scratch folders.
RunPlan BuildRunPlan(Platform &platform, const ConversionJob &job, const DiscScan &scan);

// The plan as `tarnwick-cli convert --dry-run` prints it: every step with its command line and
// the file it writes, then the files the run would write, those it would replace (existing now)
// and its work files; lines end with '\n'.
std::string RunPlanText(const RunPlan &plan);

// The user agreed to replace the files `existing` (ExistingFinalOutputs): the steps whose tools
// put one of them in place are told to replace it (--replace before their other arguments).
void AgreeToReplace(RunPlan &plan, const std::vector<std::string> &existing);

// Every command line of the plan, in order (Command::text()).
std::vector<std::string> PlannedCommands(const RunPlan &plan);

} // namespace tw
