// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the main window (see app/startup.h).
#include "app/handlers.h"
#include "app/startup.h"

namespace tw {

void MainForm_Load(MainForm &form)
{
    StartUp(form);
}

} // namespace tw
