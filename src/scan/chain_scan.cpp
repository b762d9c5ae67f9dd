#include "scan/chain_scan.h"

#include <cstdio>
#include <fstream>

#include "app/rules.h"
#include "encode/bitrates.h"
#include "scan/chain_details.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

std::string twoDigits(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// hh:mm:ss.ff
bool isLengthText(const std::string &t)
{
    if (t.size() != 11)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char want = i == 2 || i == 5 ? ':' : i == 8 ? '.' : '0';
        if (want == '0' ? !isDigit(t[i]) : t[i] != want)
            return false;
    }
    return true;
}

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

} // namespace

std::string TrimBlanks(const std::string &s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> ReadTextLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

Command ChainListingCommand(Platform &platform, const std::string &ifoPath, int titleSet)
{
    Command c;
    c.program = platform.shortPath(platform.appFolder()) + "/vStrip";
    c.args = {ifoPath, "-i" + ifoPath};
    c.stdoutFile = platform.scratchFolder() + "/temp" + twoDigits(titleSet) + ".txt";
    c.hidden = true;
    return c;
}

std::optional<std::string> ChainEntryFromLine(int titleSet, const std::string &rawLine)
{
    const std::string line = TrimBlanks(rawLine);
    const size_t at = line.find("Length:");
    if (at == std::string::npos || at + 8 + 11 > line.size())
        return std::nullopt;
    const std::string length = line.substr(at + 8, 11);
    const size_t dot = line.find('.');
    if (!isLengthText(length) || dot == std::string::npos || dot >= at || dot == 0)
        return std::nullopt;
    return MakeChainEntry(titleSet, line.substr(0, dot), length);
}

std::vector<std::string> ChainEntriesFromListing(int titleSet, const std::vector<std::string> &lines)
{
    std::vector<std::string> entries;
    size_t i = 0;
    while (i < lines.size() && TrimBlanks(lines[i]) != "Program Chain(s):")
        ++i;
    for (++i; i < lines.size(); ++i) {
        if (TrimBlanks(lines[i]).compare(0, 8, "Scanning") == 0)
            break;
        if (auto e = ChainEntryFromLine(titleSet, lines[i]))
            entries.push_back(*e);
    }
    return entries;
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
    for (int ts = 1; ts <= 99 && !discFolder.empty(); ++ts) {
        const std::string ifo = FindNameCaseBlind(discFolder, "vts_" + twoDigits(ts) + "_0.ifo");
        if (ifo.empty())
            continue; // a gap in the numbering does not end the search
        const Command cmd = ChainListingCommand(platform, ifo, ts);
        platform.runCommand(cmd);
        const auto found = ChainEntriesFromListing(ts, ReadTextLines(cmd.stdoutFile));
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
        platform.messageBox("There was a problem scanning the DVD Disc. Make sure that you have an ASPI "
                            "Layer installed and try restarting your computer.");
        HideScanWindow(form);
        return 0;
    }
    ReadChainDetails(form, form.Chain.text);
    HideScanWindow(form);
    return 1;
}

int ScanDvd(MainForm &form)
{
    form.Text3.text = "DVD-ROM DRIVE";
    if (ScanChains(form) == 0) {
        form.platform.messageBox("No DVD Disc Found");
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

} // namespace tw
