// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/force_shutdown.h"

#include "platform/platform.h"

namespace tw {

void ForceShutdown(Platform &platform)
{
    platform.powerOff();
}

} // namespace tw
