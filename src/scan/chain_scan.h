// SPDX-License-Identifier: GPL-3.0-or-later
// The program-chain listing: vStrip lists the chains of one title set into a scratch file
// (scan/disc_scan.h reads it).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/platform.h"

namespace tw {

// The chain listing of one title set:  <A>/vStrip <ifo> -i<ifo> >[scratch]/tempNN.txt
Command ChainListingCommand(Platform &platform, const std::string &ifoPath, int titleSet);

// The IFO file name of a title set: "vts_" + two digits + "_0.ifo".
std::string TitleSetIfoName(int titleSet);

// Lines of a text file without their line ends (LF or CR LF); empty when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string &path);

} // namespace tw
