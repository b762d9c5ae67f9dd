// SPDX-License-Identifier: GPL-3.0-or-later
// Scan DVD (see scan/chain_scan.h).
#include "app/handlers.h"
#include "app/scan_controller.h"
#include "scan/chain_scan.h"

namespace tw {

void Command6_Click(MainForm &form)
{
    ScanDvdButton(form);
}

} // namespace tw
