// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/encoder_watch_timer.h"

#include "run/encoder_watch.h"

namespace tw {

void EncoderWatchTick(MainForm &form)
{
    // Any answer other than NotYet stops the timer, so a failed close is not tried again on later
    // ticks.
    if (CheckEncoderDone(form.platform, form.lastfilepath) != EncoderDone::NotYet)
        form.Timer1.enabled = false;
}

void ArmEncoderWatch(MainForm &form, const std::string &lastMpegFile)
{
    // The path is stored before Timer1 is enabled, so the first tick already checks this run's
    // file.
    form.lastfilepath = lastMpegFile;
    form.Timer1.enabled = true;
    form.Refresh();
}

void DisarmEncoderWatch(MainForm &form)
{
    form.Timer1.enabled = false;
    form.lastfilepath.clear();
    form.Refresh();
}

} // namespace tw
