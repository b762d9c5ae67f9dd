// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scan_controller.h"

#include <cstdio>

#include "app/bitrate_labels.h"
#include "app/rules.h"
#include "base/case_blind.h"
#include "base/text.h"
#include "scan/chain_details.h"
#include "scan/chain_scan.h"
#include "scan/chosen_discs.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

void setPlaceholders(MainForm &form)
{
    form.Chain.items.clear();
    form.Chain.listIndex = -1;
    form.Chain.text = kNoDvdVob;
    form.Combo1.text = kNoDvdVob;
    form.Combo1.listIndex = -1;
    form.Combo2.text = kNoDvdVob;
    form.Combo2.listIndex = -1;
    form.Combo4.items.clear();
    form.Combo4.listIndex = -1;
    form.Combo4.text = kNoDvdVob;
}

void onlyNoAudio(MainForm &form, bool shown)
{
    form.Combo4.items = {kNoAudio};
    form.Combo4.text = shown ? kNoAudio : "";
    form.Combo4.listIndex = shown ? 0 : -1;
}

// The chain list as the scan found it: every chain's entry, the chosen one shown.
void showChains(MainForm &form, const DiscScan &scan)
{
    form.Chain.items.clear();
    form.Chain.listIndex = -1;
    form.Chain.text.clear();
    for (const ScannedChain &c : scan.chains)
        form.Chain.items.push_back(ChainEntry(c));
    if (scan.chosen >= 0) {
        form.Chain.text = form.Chain.items[size_t(scan.chosen)];
        form.Chain.listIndex = scan.chosen;
    }
}

// The audio list and the picture boxes for a described chain. Without an audio section only
// "No Audio" is offered and the picture boxes keep what they show.
void showDetails(MainForm &form, const ScannedChain &chain)
{
    if (!chain.audioSection) {
        onlyNoAudio(form, true);
        return;
    }
    const std::vector<std::string> entries = AudioEntries(chain);
    if (entries.empty()) {
        // Only DTS streams (or an empty section): nothing usable to choose.
        onlyNoAudio(form, true);
    } else {
        form.Combo4.items = entries;
        form.Combo4.text = entries.front();
        form.Combo4.listIndex = 0;
    }
    if (chain.videoLine) {
        form.Combo2.text = AspectBoxText(chain.format, chain.aspect);
        form.Combo2.listIndex = -1;
        form.Combo1.text = TextOf(VideoFormatChoices(), chain.format);
        form.Combo1.listIndex = -1;
    }
}

} // namespace

int ScanChains(MainForm &form)
{
    ShowScanWindow(form);
    form.discScan = ScanDisc(form.platform);
    const DiscScan &scan = form.discScan;
    if (!scan.found()) {
        HideScanWindow(form);
        return 0;
    }
    showChains(form, scan);
    std::string unreadable; // one line per title set whose IFO gave no chains, with vStrip's reason
    for (const std::string &line : scan.unreadable)
        unreadable += "\r" + line;
    if (form.Chain.items.empty()) {
        form.desktop.messageBox("There was a problem scanning the DVD Disc. Make sure that you have an ASPI "
                                "Layer installed and try restarting your computer." +
                                unreadable);
        HideScanWindow(form);
        return 0;
    }
    if (!unreadable.empty()) {
        // The film may lie in a title set that could not be read: the longest chain that could
        // is no safe guess, so none is chosen and the user picks one knowing why.
        form.desktop.messageBox(kUnreadableTitleSets + unreadable);
        onlyNoAudio(form, false);
        HideScanWindow(form);
        return 1;
    }
    ReadChainDetails(form, form.Chain.text);
    HideScanWindow(form);
    return 1;
}

int ScanDvd(MainForm &form, bool tellNoDisc)
{
    // "DVD-ROM DRIVE" for a disc in a drive; the path of a folder or image.
    form.Text3.text = InputFromText(form.platform, FindDvdDrive(form.platform));
    if (ScanChains(form) == 0) {
        if (tellNoDisc)
            form.desktop.messageBox(kNoDiscFound);
        return 0;
    }
    form.Text1.text = form.discScan.label;
    UpdateBitrates(form);
    return 1;
}

int ScanDvdButton(MainForm &form)
{
    const int found = ScanDvd(form);
    if (found == 0)
        setPlaceholders(form);
    ApplyOutputTypeRule(form);
    form.Refresh();
    return found;
}

void ReadChainDetails(MainForm &form, const std::string &chainEntry)
{
    ShowScanWindow(form);
    const std::string root = FindDvdDrive(form.platform);
    const auto entry = ChainFromEntry(chainEntry);
    if (root == "-" || !entry || entry->titleSet > 99) {
        // No disc, or no chain to describe (an empty or malformed entry).
        onlyNoAudio(form, false);
        HideScanWindow(form);
        return;
    }
    // The scan's record of the chain takes the description; a chain typed in gets its own.
    ScannedChain *scanned = form.discScan.find(entry->titleSet, entry->number);
    ScannedChain chain = scanned ? *scanned : *entry;
    if (DescribeChain(form.platform, root, chain))
        showDetails(form, chain);
    else
        onlyNoAudio(form, true);
    if (scanned)
        *scanned = chain;
    HideScanWindow(form);
}

void ChainPicked(MainForm &form)
{
    ReadChainDetails(form, form.Chain.text);
    UpdateBitrates(form);
    form.Refresh();
}

} // namespace tw
