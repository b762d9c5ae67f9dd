// The program-chain scan: vStrip lists the chains of every title set of the disc, the Chain
// list gets one chain entry per chain, the longest is chosen and its details are read.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/platform.h"

namespace tw {

// The chain listing of one title set:  <A>/vStrip <ifo> -i<ifo> >[scratch]/tempNN.txt
Command ChainListingCommand(Platform &platform, const std::string &ifoPath, int titleSet);

// The chain entry made from one chain line of the listing ("1. Length: 00:10:05.12 Cells: ..."),
// or nothing when the line does not have that shape.
std::optional<std::string> ChainEntryFromLine(int titleSet, const std::string &line);

// The chain entries of one title-set listing: the lines after "Program Chain(s):" up to the
// first line beginning with "Scanning". Empty when the listing has no "Program Chain(s):".
std::vector<std::string> ChainEntriesFromListing(int titleSet, const std::vector<std::string> &lines);

// The IFO file name of a title set: "vts_" + two digits + "_0.ifo".
std::string TitleSetIfoName(int titleSet);

// Lines of a text file without their line ends (LF or CR LF); empty when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string &path);

} // namespace tw
