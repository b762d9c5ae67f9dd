// Quit: close the About window, the Scan window and the main window, in that order. Closing the
// main window runs its Unload handler (the UI calls MainForm_Unload when the window closes).
#include "app/handlers.h"

namespace tw {

void Command4_Click(MainForm &form)
{
    form.About.visible = false;
    form.Scan.visible = false;
    form.visible = false;
    form.Refresh();
}

} // namespace tw
