// SPDX-License-Identifier: GPL-3.0-or-later
// End of the main window: saves the remembered settings, closes the About and Scan windows.
#include "app/handlers.h"
#include "app/startup.h"

namespace tw {

void MainForm_Unload(MainForm &form)
{
    ShutDown(form);
}

} // namespace tw
