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

bool allDigits(const std::string &s, size_t minLen, size_t maxLen)
{
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool fileExists(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

} // namespace

const char *const kUnreadableTitleSets =
    "Some title sets of this disc could not be read, so their program chains are missing from the "
    "list and the longest chain listed may not be the film. No chain has been chosen: pick one "
    "to go on.";

std::string UnreadableTitleSetLine(int titleSet, const std::string &ifoPath, const std::vector<std::string> &listing)
{
    std::string reason;
    for (const auto &l : listing)
        if (l.rfind("vStrip: ", 0) == 0) {
            reason = l.substr(8);
            break;
        }
    if (reason.empty())
        return {}; // vStrip read the title set and found no chain in it: nothing to name
    char number[8];
    std::snprintf(number, sizeof number, "%02d", titleSet);
    return "Title set " + std::string(number) + " (" + ifoPath + "): " + reason;
}

int ScanChains(MainForm &form)
{
    Platform &platform = form.platform;
    ShowScanWindow(form);
    const std::string root = FindDvdDrive(platform);
    if (root == "-") {
        HideScanWindow(form);
        return 0;
    }
    const std::string discFolder = DiscFolder(platform, root);

    std::vector<std::string> entries;
    std::string unreadable; // one line per title set whose IFO gave no chains, with vStrip's reason
    for (int ts = 1; ts <= 99 && !discFolder.empty(); ++ts) {
        const auto ifo = FindOnDisc(discFolder, TitleSetIfoName(ts));
        if (!ifo)
            continue; // a gap in the numbering does not end the search
        Command cmd = ChainListingCommand(platform, *ifo, ts);
        cmd.errorsToOutput = true; // vStrip's reason for a title set it cannot read
        const CommandOutcome end = platform.runCommand(cmd);
        const auto lines = ReadTextLines(cmd.stdoutFile);
        const auto found = ChainEntriesFromListing(ts, lines);
        if (found.empty()) {
            // A vStrip that could not be started says nothing itself: its start error stands in.
            const std::string why = UnreadableTitleSetLine(
                ts, *ifo, end.started ? lines : std::vector<std::string>{"vStrip: " + end.startError});
            if (!why.empty())
                unreadable += "\r" + why;
        }
        entries.insert(entries.end(), found.begin(), found.end());
        std::remove(cmd.stdoutFile.c_str());
    }

    // The longest chain is the chosen one: the first of equal lengths, never one of 0 s.
    form.Chain.items.clear();
    form.Chain.listIndex = -1;
    form.Chain.text.clear();
    double longest = 0;
    for (const std::string &e : entries) {
        form.Chain.items.push_back(e);
        const double secs = ChainLengthSeconds(e).value_or(0);
        if (secs > longest) {
            longest = secs;
            form.Chain.text = e;
            form.Chain.listIndex = static_cast<int>(form.Chain.items.size()) - 1;
        }
    }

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
        form.Chain.text.clear();
        form.Chain.listIndex = -1;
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
    form.Text1.text = ReadVolumeLabel(form.platform);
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

void ReadVideoFormat(MainForm &form)
{
    ShowScanWindow(form);
    const std::string file = ChainDetailFile(form.platform);
    const auto lines = ReadTextLines(file);
    size_t i = 0;
    while (i < lines.size() && trimBlanks(lines[i]) != "Video:")
        ++i;
    std::remove(file.c_str());
    if (i + 1 < lines.size()) {
        const VideoLineFormat v = VideoFormatOf(lines[i + 1]);
        form.Combo2.text = v.aspectText;
        form.Combo2.listIndex = -1;
        form.Combo1.text = v.standard;
        form.Combo1.listIndex = -1;
    }
    HideScanWindow(form);
}

void ReadChainDetails(MainForm &form, const std::string &chainEntry)
{
    Platform &platform = form.platform;
    ShowScanWindow(form);
    const std::string root = FindDvdDrive(platform);
    const std::string titleSet = ChainTitleSet(chainEntry);
    const std::string chain = ChainNumber(chainEntry);
    if (root == "-" || !allDigits(titleSet, 2, 2) || !allDigits(chain, 1, 5)) {
        // No disc, or no chain to describe (an empty or malformed entry).
        onlyNoAudio(form, false);
        HideScanWindow(form);
        return;
    }
    const std::string discFolder = DiscFolder(platform, root);
    const std::string name = "vts_" + titleSet + "_0.ifo";
    const std::string ifo = pathInFolderCaseBlind(discFolder, name);

    const Command cmd = ChainDescriptionCommand(platform, ifo, chain);
    platform.runCommand(cmd);

    const AudioSection audio = AudioSectionOf(ReadTextLines(cmd.stdoutFile));
    if (!audio.found) {
        onlyNoAudio(form, true);
        HideScanWindow(form);
        return;
    }
    if (audio.entries.empty()) {
        // Only DTS streams (or an empty section): nothing usable to choose.
        onlyNoAudio(form, true);
    } else {
        form.Combo4.items = audio.entries;
        form.Combo4.text = audio.entries.front();
        form.Combo4.listIndex = 0;
    }
    if (fileExists(cmd.stdoutFile))
        ReadVideoFormat(form);
    HideScanWindow(form);
}

void ChainPicked(MainForm &form)
{
    ReadChainDetails(form, form.Chain.text);
    UpdateBitrates(form);
    form.Refresh();
}

} // namespace tw
