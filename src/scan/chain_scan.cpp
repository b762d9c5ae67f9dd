// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/chain_scan.h"

#include <cstdio>
#include <fstream>

#include "base/case_blind.h"
#include "base/text.h"

namespace tw {

namespace {

std::string twoDigits(int n)
{
    char buf[8];
    // Pads to at least two digits, so 3 gives "03"; 100 gives "100", which still fits the buffer.
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

std::string TitleSetIfoName(int titleSet)
{
    return "vts_" + twoDigits(titleSet) + "_0.ifo";
}

std::vector<std::string> ReadTextLines(const std::string &path)
{
    std::vector<std::string> lines;
    // Binary mode keeps the CR before each LF, so it is stripped below; a file that cannot be
    // opened makes getline fail at once and gives no lines.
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
    // Each title set writes its own file, e.g. title set 7 writes temp07.txt.
    c.stdoutFile = platform.scratchFolder() + "/temp" + twoDigits(titleSet) + ".txt";
    c.hidden = true;
    return c;
}

} // namespace tw
