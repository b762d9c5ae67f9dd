// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/chain_details.h"

#include <cstdio>

#include "base/case_blind.h"
#include "base/text.h"
#include "scan/chain_scan.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

bool contains(const std::string &s, const char *what)
{
    return s.find(what) != std::string::npos;
}

} // namespace

std::string ChainDetailFile(Platform &platform)
{
    // One fixed name in the scratch folder, so each description overwrites the one before it;
    // DescribeChain removes the file after reading it.
    return platform.scratchFolder() + "/temp.txt";
}

Command ChainDescriptionCommand(Platform &platform, const std::string &ifoPath, const std::string &chain)
{
    Command c;
    c.program = platform.shortPath(platform.appFolder()) + "/vStrip";
    // The IFO path goes in twice, once as a plain argument and once after "-i"; "-p" picks the
    // chain by its number, so chain 3 gives "-p3".
    c.args = {ifoPath, "-i" + ifoPath, "-p" + chain};
    c.stdoutFile = ChainDetailFile(platform);
    c.hidden = true;
    return c;
}

VideoLineFormat VideoFormatOf(const std::string &line)
{
    VideoLineFormat v;
    std::string suffix;
    // Both tests run, so a line naming PAL and NTSC ends as NTSC, and one naming 4:3 and 16:9 ends
    // as 16:9; with no known standard the suffix stays empty and only the aspect, or "", remains.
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

} // namespace tw
