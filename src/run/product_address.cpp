// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/product_address.h"

#include "platform/platform.h"

namespace tw {

// An empty setting, stored or missing, falls back to kDefaultWebAddress, so the address is never
// empty.
std::string ProductWebAddress(Platform &platform)
{
    const std::string v = platform.getSetting("Tarnwick108", "About", "WebAddress", "");
    return v.empty() ? kDefaultWebAddress : v;
}

} // namespace tw
