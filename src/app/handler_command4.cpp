// SPDX-License-Identifier: GPL-3.0-or-later
// Quit: close the About window, the Scan window and the main window, in that order. Closing the
// main window runs its Unload handler (the UI calls MainForm_Unload when the window closes).
// While a run is under way Quit asks whether to stop it instead (the window stays).
#include "app/handlers.h"
#include "app/stop_question.h"

namespace tw {

void Command4_Click(MainForm &form)
{
    if (AskToStopRun(form))
        return;
    form.About.visible = false;
    form.Scan.visible = false;
    form.visible = false;
    form.Refresh();
}

} // namespace tw
