// SPDX-License-Identifier: GPL-3.0-or-later
// A run's screen that is no window: it writes down what the run shows (steps by their captions).
#pragma once
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "run/run_screen.h"

namespace testenv {

// Records in `seen`, in call order, what a run shows: each step's caption, "freeze", "DONE " with
// the step kind's number, "bitrate " with the reported value, "watch " with the encoder file,
// "unwatch" and "end". Status, progress and refresh calls leave no trace. desktop() returns the
// desktop given to the constructor; only a reference is kept, so that desktop must outlive the
// screen.
struct RecordingScreen : tw::RunScreen {
    explicit RecordingScreen(tw::Desktop &d) : d(d) {}
    tw::Desktop &d;
    std::vector<std::string> seen;
    tw::Desktop &desktop() override { return d; }
    void freeze() override { seen.push_back("freeze"); }
    void showStep(tw::RunStepKind, const std::string &caption) override { seen.push_back(caption); }
    void showDone(tw::RunStepKind step) override { seen.push_back("DONE " + std::to_string(static_cast<int>(step))); }
    void showStatus(const std::string &) override {}
    void beginRunProgress() override {}
    void showRunProgress(int, const std::string &) override {}
    void showVideoBitrate(const std::string &kbits) override { seen.push_back("bitrate " + kbits); }
    void watchEncoder(const std::string &file) override { seen.push_back("watch " + file); }
    void unwatchEncoder() override { seen.push_back("unwatch"); }
    void refresh() override {}
    void endOfRun() override { seen.push_back("end"); }
};

} // namespace testenv
