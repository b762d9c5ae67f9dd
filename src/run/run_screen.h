// SPDX-License-Identifier: GPL-3.0-or-later
// Where a conversion run shows itself: the window's step labels, progress caption and bar, its
// title and its encoder watch. The run tells the screen what happens and asks it nothing but the
// steps' names; every choice comes from the job.
#pragma once
#include <string>

#include "run/conversion_job.h"
#include "run/run_progress.h"

namespace tw {

class Desktop;

class RunScreen {
public:
    virtual ~RunScreen() = default;
    // The run's messages and its one question (whether to replace files).
    virtual Desktop &desktop() = 0;
    // The choices cannot be changed while the run goes on; Quit stays usable.
    virtual void freeze() = 0;
    // The step's label appears, with its caption ("Step 2: Frame Serving with DVD2AVI").
    virtual void showStep(RunStepKind step, const std::string &caption) = 0;
    virtual void showDone(RunStepKind step) = 0; // its DONE mark appears
    // The line under the steps: "Progress", or the running tool's figures.
    virtual void showStatus(const std::string &text) = 0;
    // The whole run's bar appears; then its percent and text, also shown in the title.
    virtual void beginRunProgress() = 0;
    virtual void showRunProgress(int percent, const std::string &text) = 0;
    // The video bitrate a "DVD" run worked out, where the video bitrate is shown.
    virtual void showVideoBitrate(const std::string &kbits) = 0;
    // The encoder watch around the encoder: it closes the encoder once the last file is whole.
    virtual void watchEncoder(const std::string &lastMpegFile) = 0;
    virtual void unwatchEncoder() = 0;
    // Shows the state now (before a long wait, after a step).
    virtual void refresh() = 0;
    // Labels, progress and title back as before the run, the choices usable again. Nothing is
    // shown until the next refresh.
    virtual void endOfRun() = 0;
};

} // namespace tw
