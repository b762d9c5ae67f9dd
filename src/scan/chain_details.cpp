#include "scan/chain_details.h"

#include <cstdio>

#include "app/rules.h"
#include "encode/bitrates.h"
#include "scan/chain_scan.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

bool contains(const std::string &s, const char *what) { return s.find(what) != std::string::npos; }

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

std::string ChainDetailFile(Platform &platform) { return platform.scratchFolder() + "/temp.txt"; }

Command ChainDescriptionCommand(Platform &platform, const std::string &ifoPath, const std::string &chain)
{
    Command c;
    c.program = platform.shortPath(platform.appFolder()) + "/vStrip";
    c.args = {ifoPath, "-i" + ifoPath, "-p" + chain};
    c.stdoutFile = ChainDetailFile(platform);
    c.hidden = true;
    return c;
}

AudioSection AudioSectionOf(const std::vector<std::string> &lines)
{
    AudioSection s;
    size_t i = 0;
    while (i < lines.size() && TrimBlanks(lines[i]) != "Audio:")
        ++i;
    if (i + 1 >= lines.size())
        return s; // no audio section, or nothing after its heading
    s.found = true;
    for (++i; i < lines.size(); ++i) {
        const std::string t = TrimBlanks(lines[i]);
        if (t == "SubPicture:" || t == "Program Chain(s):")
            break;
        if (contains(lines[i], "DTS"))
            continue;
        s.entries.push_back(MakeAudioEntry(lines[i]));
    }
    return s;
}

VideoFormat VideoFormatOf(const std::string &line)
{
    VideoFormat v;
    std::string suffix;
    if (contains(line, "PAL")) {
        v.standard = "PAL";
        suffix = " 625 line (PAL)";
    }
    if (contains(line, "NTSC")) {
        v.standard = "NTSC";
        suffix = " 525 line (NTSC)";
    }
    std::string aspect;
    if (contains(line, "4:3"))
        aspect = "4:3";
    if (contains(line, "16:9"))
        aspect = "16:9";
    v.aspectText = aspect + suffix;
    return v;
}

void ReadVideoFormat(MainForm &form)
{
    ShowScanWindow(form);
    const std::string file = ChainDetailFile(form.platform);
    const auto lines = ReadTextLines(file);
    size_t i = 0;
    while (i < lines.size() && TrimBlanks(lines[i]) != "Video:")
        ++i;
    std::remove(file.c_str());
    if (i + 1 < lines.size()) {
        const VideoFormat v = VideoFormatOf(lines[i + 1]);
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
    std::string ifo = FindNameCaseBlind(discFolder, name);
    if (ifo.empty())
        ifo = discFolder + name;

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
