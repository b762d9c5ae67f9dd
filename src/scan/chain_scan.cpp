#include "scan/chain_scan.h"

#include <cstdio>
#include <fstream>

#include "base/case_blind.h"
#include "base/text.h"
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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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

} // namespace

std::string TitleSetIfoName(int titleSet)
{
    return "vts_" + twoDigits(titleSet) + "_0.ifo";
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
    const std::string line = trimBlanks(rawLine);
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
    while (i < lines.size() && trimBlanks(lines[i]) != "Program Chain(s):")
        ++i;
    for (++i; i < lines.size(); ++i) {
        if (trimBlanks(lines[i]).compare(0, 8, "Scanning") == 0)
            break;
        if (auto e = ChainEntryFromLine(titleSet, lines[i]))
            entries.push_back(*e);
    }
    return entries;
}

} // namespace tw
