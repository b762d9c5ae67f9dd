// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stop_question.h"

#include "platform/stop_request.h"

namespace tw {

bool AskToStopRun(MainForm &form)
{
    if (!RunActive())
        return false;
    // A second request while the first is being carried out needs no question.
    if (!StopRequested() && form.desktop.askYesNo(kStopQuestion))
        RequestStop();
    return true;
}

bool StopRunAtOnce()
{
    if (!RunActive())
        return false;
    RequestStop();
    return true;
}

void ShowStopButton(MainForm &form)
{
    form.Command1.text = kStopCaption;
    form.Command1.enabled = true;
}

void ShowRipItButton(MainForm &form)
{
    form.Command1.text = kRipItCaption;
    form.Command1.enabled = true;
}

} // namespace tw
