// SPDX-License-Identifier: GPL-3.0-or-later
// The disc scan as the window shows it: the Scan window while it runs, the chain list, the
// details of the chosen chain, the messages of a scan that found nothing.
#pragma once
#include <string>
#include <vector>

#include "app/main_form.h"
#include "scan/disc_scan.h"

namespace tw {

// Scan DVD (Command6): ScanDvd; on failure the four input boxes show "No DVD/VOB"; then the
// output-type rule. Returns ScanDvd's result.
int ScanDvdButton(MainForm &form);

inline constexpr const char *kNoDiscFound = "No DVD Disc Found";

// Sets Text3 to "DVD-ROM DRIVE" (to the path of the disc for a folder or image,
// scan/chosen_discs.h) and runs ScanChains. Without chains: the message "No DVD Disc Found"
// (unless tellNoDisc is false: the caller says it its own way), 0. With chains: Text1 gets the
// volume label, the bitrates are updated, 1.
int ScanDvd(MainForm &form, bool tellNoDisc = true);

// Scans the disc (scan/disc_scan.h) into the window's discScan, lists its chains into Chain,
// chooses the longest (the first of equal lengths; never one of 0 s) and reads its details. 1
// when the disc gave at least one chain.
// The Scan window is shown while it works and hidden on every way out.
// A title set whose IFO (and its backup) vStrip cannot read is named, with vStrip's reason, in a
// message: added to the no-chain message, or, when other title sets gave chains, in a message of
// its own (kUnreadableTitleSets), and then no chain is chosen: the film may be the one missing.
int ScanChains(MainForm &form);

// Has vStrip describe the chain named by the chain entry and shows it: the audio list (the first
// entry chosen, DTS left out), the video format and the aspect; the scan's record of the chain
// keeps the description. Without an audio section only "No Audio" is offered and the picture
// boxes stay. The Scan window is shown while it works and hidden on every way out.
void ReadChainDetails(MainForm &form, const std::string &chainEntry);

// A chain picked from the list: its details, then the bitrates.
void ChainPicked(MainForm &form);

} // namespace tw
