// SPDX-License-Identifier: GPL-3.0-or-later
// RIP IT: the conversion run (see app/run_conversion.h). During a run the button reads "Stop" and
// a click stops the run at once, with no question (Quit and Escape ask first). A text typed into
// a list that is none of its choices is refused before anything runs (app/typed_choices.h). A
// stop asked for an earlier run does not reach this one.
#include "app/handlers.h"
#include "app/run_conversion.h"
#include "app/stop_question.h"
#include "app/typed_choices.h"
#include "platform/stop_request.h"

namespace tw {

void Command1_Click(MainForm &form)
{
    if (StopRunAtOnce())
        return;
    if (!CheckTypedChoices(form))
        return;
    ClearStop();
    RunConversion(form);
}

} // namespace tw
