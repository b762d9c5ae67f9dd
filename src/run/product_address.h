// SPDX-License-Identifier: GPL-3.0-or-later
// The product's web address: a remembered setting (application Tarnwick108, section About, key
// "WebAddress") with a default of our own. The About window links to it and the rip error
// message names it.
#pragma once
#include <string>

namespace tw {

class Platform;

inline constexpr const char *kDefaultWebAddress = "https://tarnwick.example";

std::string ProductWebAddress(Platform &platform);

} // namespace tw
