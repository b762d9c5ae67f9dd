// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/cell_times.h"

#include "base/text.h"

namespace tw {

namespace {

std::string withoutTrailingSlash(std::string p)
{
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    return p;
}

} // namespace

std::string cellTimesText(const std::string &toolOutput)
{
    std::string kept;
    bool any = false;
    size_t pos = 0;
    // Lines are split on LF with a trailing CR dropped, so both LF and CR LF input work.
    while (pos < toolOutput.size()) {
        size_t end = toolOutput.find('\n', pos);
        if (end == std::string::npos)
            end = toolOutput.size();
        std::string line = toolOutput.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimBlanks(line);
        // Blank lines and lines that are exactly "0" are left out.
        if (line.empty() || line == "0")
            continue;
        if (any)
            kept += ',';
        kept += line;
        any = true;
    }
    std::string out;
    if (!any)
        return out;
    // Kept lines are joined by commas and then split on every comma, so one input line holding
    // commas becomes several output lines. For example, "0\r\n1234\r\n5678,9\n" gives
    // "1234\r\n5678\r\n9\r\n". Every output line, the last included, ends in CR LF.
    size_t start = 0;
    for (;;) {
        const size_t comma = kept.find(',', start);
        out += kept.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        out += "\r\n";
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

Command chapterToolCommand(const std::string &appFolder, const std::string &ifoPath, const std::string &toolOutputPath,
                           long long chainNumber)
{
    Command cmd;
    // Trailing slashes are removed so the joined path has no doubled slash.
    cmd.program = withoutTrailingSlash(appFolder) + "/ChapterXtractor/ChapterXtractor";
    // The -t argument is chainNumber plus one, so chain 0 is passed as -t1.
    cmd.args = {ifoPath, toolOutputPath, "-p1", "-t" + std::to_string(chainNumber + 1)};
    return cmd;
}

} // namespace tw
