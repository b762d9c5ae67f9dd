// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_conversion.h"

#include "app/encoder_watch_timer.h"
#include "app/rules.h"
#include "app/stop_question.h"
#include "app/window_job.h"
#include "run/run_screen.h"

namespace tw {

std::vector<Control *> FrozenControls(MainForm &f)
{
    // Command4 is listed yet freeze enables it again straight after, so it stays usable while the
    // rest are frozen.
    return {&f.Chain,     &f.Text1,          &f.Combo1,       &f.Combo2,          &f.Combo3,
            &f.Combo4,    &f.Command4,       &f.Command5,     &f.Command6,        &f.Combo5,
            &f.filesplit, &f.encodeing_type, &f.xvcd_cd_type, &f.xvcd_cd_ammount, &f.Command7};
}

Control &StepLabel(MainForm &f, RunStepKind step)
{
    // Image and Authoring both leave the switch and map to step6.
    switch (step) {
    case RunStepKind::Rip:
        return f.step1;
    case RunStepKind::FrameServer:
        return f.Step2;
    case RunStepKind::Audio:
        return f.step3;
    case RunStepKind::BatchList:
        return f.step4;
    case RunStepKind::Encode:
        return f.step5;
    case RunStepKind::Image:
    case RunStepKind::Authoring: // no label of its own: the run never shows it
        break;
    }
    return f.step6;
}

// The same mapping as StepLabel, onto the DONE marks.
Control &StepDoneMark(MainForm &f, RunStepKind step)
{
    switch (step) {
    case RunStepKind::Rip:
        return f.step1done;
    case RunStepKind::FrameServer:
        return f.step2done;
    case RunStepKind::Audio:
        return f.step3done;
    case RunStepKind::BatchList:
        return f.step4done;
    case RunStepKind::Encode:
        return f.step5done;
    case RunStepKind::Image:
    case RunStepKind::Authoring:
        break;
    }
    return f.step6done;
}

namespace {

// The window's state as the run's screen.
class WindowRunScreen : public RunScreen {
public:
    // Implements RunScreen by editing only the form's state, recording what it changes so endOfRun
    // can put it back.
    explicit WindowRunScreen(MainForm &form) : f(form) {}

    Desktop &desktop() override { return f.desktop; }
    void freeze() override
    {
        for (Control *c : FrozenControls(f))
            c->enabled = false;
        f.Command4.enabled = true;
        ShowStopButton(f);
    }
    // The label shows the step's caption (a "DVD" run's disc image has its own); the end of the
    // run puts the window's caption back.
    void showStep(RunStepKind step, const std::string &caption) override
    {
        Control &label = StepLabel(f, step);
        // Only a changed caption is recorded, paired with its text before the change.
        if (label.text != caption)
            captions_.emplace_back(&label, label.text);
        label.text = caption;
        label.visible = true;
    }
    void showDone(RunStepKind step) override { StepDoneMark(f, step).visible = true; }
    void showStatus(const std::string &text) override { f.Label9.text = text; }
    void beginRunProgress() override
    {
        // The title before the run is kept so each update can put the percent in front of it.
        caption_ = f.caption;
        progressShown_ = true;
        f.ProgressBar1.visible = true;
    }
    void showRunProgress(int percent, const std::string &text) override
    {
        f.ProgressBar1.value = percent;
        f.ProgressBar1.text = text;
        // For 42 and the title "Tarnwick v1.15a" this gives "42% - Tarnwick v1.15a".
        f.caption = std::to_string(percent) + "% - " + caption_;
    }
    void showVideoBitrate(const std::string &kbits) override { f.xvcd_video_bitrate.text = kbits; }
    void watchEncoder(const std::string &lastMpegFile) override { ArmEncoderWatch(f, lastMpegFile); }
    void unwatchEncoder() override { DisarmEncoderWatch(f); }
    void refresh() override { f.Refresh(); }
    void endOfRun() override;

private:
    MainForm &f;
    std::string caption_; // the window's title before the run
    bool progressShown_ = false;
    std::vector<std::pair<Control *, std::string>> captions_; // step labels' captions before the run
};

void WindowRunScreen::endOfRun()
{
    // Authoring is not listed because it shares step6 and its DONE mark with Image.
    for (RunStepKind step : {RunStepKind::Rip, RunStepKind::FrameServer, RunStepKind::Audio, RunStepKind::BatchList,
                             RunStepKind::Encode, RunStepKind::Image}) {
        StepLabel(f, step).visible = false;
        StepDoneMark(f, step).visible = false;
    }
    for (const auto &[label, caption] : captions_)
        label->text = caption;
    captions_.clear();
    f.Label9.text = kProgressCaption;
    f.ProgressBar1.visible = false;
    f.ProgressBar1.value = 0;
    f.ProgressBar1.text.clear();
    // caption_ is set only by beginRunProgress, so a run that never showed progress keeps the
    // title as it is.
    if (progressShown_)
        f.caption = caption_;
    // The frozen controls and RIP IT come back first; ApplyChoiceStates then disables whichever
    // encoding controls the current choices call for, such as filesplit under an X type.
    for (Control *c : FrozenControls(f))
        c->enabled = true;
    ShowRipItButton(f);
    // Every choice as the window's rules leave it, whether the run completed, failed or stopped.
    ApplyChoiceStates(f);
}

} // namespace

RunResult RunConversion(MainForm &form, const JobBuild &build, const RunEvents &events)
{
    // The screen lives only for this call; RunJob gets the form's last disc scan.
    WindowRunScreen screen(form);
    return RunJob(form.platform, screen, build, form.discScan, events);
}

RunResult RunConversion(MainForm &form, const RunEvents &events)
{
    // The job is built from the window's choices as they stand at the moment of the call.
    return RunConversion(form, BuildWindowJob(form), events);
}

} // namespace tw
