#include "image/cell_times.h"

#include <cstdio>
#include <filesystem>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "scan/drive_detect.h"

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
    while (pos < toolOutput.size()) {
        size_t end = toolOutput.find('\n', pos);
        if (end == std::string::npos)
            end = toolOutput.size();
        std::string line = toolOutput.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimBlanks(line);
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

Command chapterToolCommand(Platform &platform, const std::string &appFolder, const std::string &ifoPath,
                           const std::string &toolOutputPath, long long chainNumber)
{
    Command cmd;
    cmd.program = withoutTrailingSlash(platform.shortPath(appFolder)) + "/ChapterXtractor/ChapterXtractor";
    cmd.args = {ifoPath, toolOutputPath, "-p1", "-t" + std::to_string(chainNumber + 1)};
    return cmd;
}

CellTimesResult readCellTimes(Platform &platform, const CellTimesInput &in)
{
    CellTimesResult result;
    const std::string folder = in.workFolder.empty() ? "/" : in.workFolder;
    if (platform.shortPath(folder).empty()) {
        result.error = "The output folder \"" + folder + "\" does not exist; no cell times were read.";
        return result;
    }
    char ifoName[32];
    std::snprintf(ifoName, sizeof ifoName, "video_ts/VTS_%02d_0.IFO", in.titleSet);
    const std::string ifo = platform.shortPath(in.driveRoot) + ifoName;
    const std::string toolOutput = in.workFolder + "/CellTimes.tmp";

    platform.runCommand(chapterToolCommand(platform, in.appFolder, ifo, toolOutput, in.chainNumber));

    std::string bytes;
    const std::string found = pathCaseBlind(toolOutput);
    readWholeFile(found, bytes); // no file: no chapters
    std::error_code ec;
    std::filesystem::remove(found, ec);

    const std::string path = pathInFolderCaseBlind(folder, "CellTimes.txt");
    std::string error;
    if (!writeWholeFile(path, cellTimesText(bytes), error)) {
        result.error = error;
        return result;
    }
    result.ok = true;
    result.path = path;
    return result;
}

} // namespace tw
