// SPDX-License-Identifier: GPL-3.0-or-later
// vStrip's writing modes: the chain rip, the stream join and the elementary-stream demultiplex.
#pragma once
#include "vStrip/options.h"

namespace tw {

int runRip(const VStripOptions &opt);
int runJoinOrDemux(const VStripOptions &opt);

} // namespace tw
