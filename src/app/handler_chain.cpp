// SPDX-License-Identifier: GPL-3.0-or-later
// A chain picked from the list: its details, then the bitrates (see scan/chain_details.h).
#include "app/handlers.h"
#include "app/scan_controller.h"
#include "scan/chain_details.h"

namespace tw {

void Chain_Click(MainForm &form)
{
    ChainPicked(form);
}

} // namespace tw
