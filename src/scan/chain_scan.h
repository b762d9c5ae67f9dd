// The program-chain scan: vStrip lists the chains of every title set of the disc, the Chain
// list gets one chain entry per chain, the longest is chosen and its details are read.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/command.h"

namespace tw {

// Scan DVD (Command6): ScanDvd; on failure the four input boxes show "No DVD/VOB"; then the
// output-type rule. Returns ScanDvd's result.
int ScanDvdButton(MainForm &form);

// Sets Text3 to "DVD-ROM DRIVE" and runs ScanChains. Without chains: the message
// "No DVD Disc Found", 0. With chains: Text1 gets the volume label, the bitrates are updated, 1.
int ScanDvd(MainForm &form);

// Lists the chains of title sets 01 to 99 into Chain, chooses the longest (the first of equal
// lengths; never one of 0 s) and reads its details. 1 when the disc gave at least one chain.
// The Scan window is shown while it works and hidden on every way out.
int ScanChains(MainForm &form);

// The chain listing of one title set:  <A>/vStrip <ifo> -i<ifo> >[scratch]/tempNN.txt
Command ChainListingCommand(Platform &platform, const std::string &ifoPath, int titleSet);

// The chain entry made from one chain line of the listing ("1. Length: 00:10:05.12 Cells: ..."),
// or nothing when the line does not have that shape.
std::optional<std::string> ChainEntryFromLine(int titleSet, const std::string &line);

// The chain entries of one title-set listing: the lines after "Program Chain(s):" up to the
// first line beginning with "Scanning". Empty when the listing has no "Program Chain(s):".
std::vector<std::string> ChainEntriesFromListing(int titleSet, const std::vector<std::string> &lines);

// Lines of a text file without their line ends (LF or CR LF); empty when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string &path);

// Text with leading and trailing blanks removed.
std::string TrimBlanks(const std::string &s);

} // namespace tw
