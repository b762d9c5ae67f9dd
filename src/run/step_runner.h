// SPDX-License-Identifier: GPL-3.0-or-later
// One step of a conversion run: a tool, the outputs it must leave, and the verdict on it.
//
// A step declares what it must make; the runner notes how those files looked before, runs the
// tool, and judges the step by
//   - how the tool ended: it could be started, no signal ended it, its exit status is 0;
//   - its outputs: each one present, not empty and written by this step (new or changed), and
//     of the right length where one is asked: the seconds of an MPEG file or a WAV file
//     measured with FFmpeg's libavformat, the frames of a rip's project file, each compared
//     with what the step had to make within LengthTolerance;
//   - for the disc image tool, every line of its output that means a broken disc (a stream it
//     may have truncated, two entry points in one sector, an entry point it had to move).
// A step that fails has the outputs it wrote removed, so nothing partial stays under a final
// name; what earlier steps made is left alone.
//
// Seams for what a run may later do: requestStop() is checked before a tool starts and makes a
// step that ends afterwards count as stopped (its outputs removed); each step carries a weight
// (its expected share of the run's time); outputs are named in one place, so writing them under
// temporary names and renaming them on success belongs here.
#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"

namespace tw {

class Platform;

enum class OutputKind {
    File,       // present, not empty, written by the step
    Mpeg,       // and of `seconds` length (an MPEG program stream)
    Wav,        // and of `seconds` length (a WAV file)
    RipProject, // and holding `seconds` of frames (the rip's .d2v project)
};

struct ExpectedOutput {
    ExpectedOutput(std::string path, OutputKind kind = OutputKind::File, std::optional<double> seconds = {},
                   bool required = true)
        : path(std::move(path)), kind(kind), seconds(seconds), required(required)
    {}
    std::string path;
    OutputKind kind = OutputKind::File;
    std::optional<double> seconds; // the length it must have; none: not judged
    bool required = true;          // false: the tool may or may not write it (a rip's later
                                   // pieces); removed with the rest when the step fails
};

struct Step {
    Step(Command command, std::vector<ExpectedOutput> outputs)
        : command(std::move(command)), outputs(std::move(outputs))
    {}
    Command command;
    std::vector<ExpectedOutput> outputs;
    bool discImageTool = false; // judge the tool's lines for a broken disc (vcdxbuild)
    std::string subject;        // what the disc image tool makes, for its error message
    std::string shownOutputs;   // how a message names the outputs ("" : each by its path)
    double weight = 1;          // the step's expected share of the run's time
};

struct StepVerdict {
    bool ok = true;
    bool stopped = false;               // the run was asked to stop
    std::string tool;                   // the tool's name as messages give it
    std::string problem;                // what is wrong ("" when ok)
    std::vector<std::string> lastWords; // the tool's last lines
};

// How far a measured length may lie from the asked one: 1 s, or 2 % of the asked length when
// that is more (encoders and muxers end on whole pictures and audio frames; a damaged disc's
// rip may lose a few pictures).
double LengthTolerance(double expectedSeconds);

// The length of an MPEG or WAV file in seconds, measured with libavformat; none when it cannot
// be read as one.
std::optional<double> MediaSeconds(const std::string &path);

// The seconds of pictures a rip's project file indexes; none when it cannot be read.
std::optional<double> RipProjectSeconds(const std::string &path);

// What a line of vcdxbuild's output says is wrong with the disc it builds, or "" for a line
// that is harmless (its ERROR lines are judged apart).
std::string DiscImageProblem(const std::string &line);

class StepRunner {
public:
    // `onLine` receives every line the running tool prints (for progress and the log).
    StepRunner(Platform &platform, std::function<void(const std::string &line)> onLine);

    // Runs the step and judges it; removes what it wrote when it failed.
    StepVerdict run(const Step &step);

    // Judges outputs made by a step that ran its tool some other way (the rip, which runs
    // vStrip itself), with `outcome` as the tool ended; `before` from snapshot().
    struct Snapshot;
    Snapshot snapshot(const std::vector<ExpectedOutput> &outputs) const;
    StepVerdict judge(const std::string &tool, const Snapshot &before, const CommandOutcome &outcome);

    // Asks the run to stop: no further tool starts, and the running step counts as stopped.
    // The process-wide request (platform/stop_request.h: the window's question, a signal to
    // the CLI) counts as well; the command runner has then ended the running tool.
    void requestStop() { stop_ = true; }
    bool stopRequested() const;

    struct Stamp {
        bool exists = false;
        unsigned long long dev = 0, ino = 0;
        long long size = 0, mtimeNs = 0;
    };
    struct Snapshot {
        std::vector<std::pair<ExpectedOutput, Stamp>> files;
        bool discImageTool = false;
        std::string subject;
        std::string shownOutputs;
        bool discImageError = false; // the tool printed an ERROR line
        std::vector<std::string> discImageProblems;
    };

    // Removes every output of the snapshot that was written or changed since it was taken.
    void removeWritten(const Snapshot &before) const;

private:
    Platform &platform_;
    std::function<void(const std::string &line)> onLine_;
    std::atomic<bool> stop_{false};
};

} // namespace tw
