// Step 6: one bin/cue image per volume, built by vcdxbuild from the volume's description.
#include "run/stage_commands.h"

#include "base/case_blind.h"
#include "base/text.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw {

std::string DiscImageDescription(const StageValues &v, int parts, int k)
{
    const std::string base = v.workFolder + "/" + v.fileName;
    return parts == 1 ? base + ".xml" : base + "_" + std::to_string(k) + ".xml";
}

std::string DiscImageBase(const StageValues &v, int parts, int k)
{
    const std::string base = v.workFolder + "/" + v.fileName;
    return parts == 1 ? base : base + "_Disc_" + std::to_string(k);
}

Command DiscImageCommand(const StageValues &v, int parts, int k)
{
    const std::string x = DiscImageDescription(v, parts, k);
    const std::string i = DiscImageBase(v, parts, k);
    Command cmd;
    cmd.program = v.appFolder + "/vcdimager/vcdxbuild";
    cmd.args = {x, "-c" + i + ".cue", "-b" + i + ".bin", "-p"};
    cmd.shownArgs = {"'" + x + "'", "-c'" + i + ".cue'", "-b'" + i + ".bin'", "-p"};
    // vcdxbuild resolves relative paths in the description against its working folder.
    cmd.workingFolder = v.workFolder.empty() ? "/" : v.workFolder;
    return cmd;
}

bool NameBinBesideCue(const std::string &cuePath)
{
    namespace fs = std::filesystem;
    std::string text;
    {
        std::ifstream in(cuePath, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const fs::path folder = fs::path(cuePath).parent_path();
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        const size_t file = line.find("FILE \"");
        const size_t close = file == std::string::npos ? file : line.find('"', file + 6);
        if (close != std::string::npos && line.find_first_not_of(" \t") == file) {
            const fs::path named(line.substr(file + 6, close - file - 6));
            if (named.has_parent_path() && named.parent_path() == folder)
                line = line.substr(0, file + 6) + named.filename().string() + line.substr(close);
        }
        out += line;
    }
    if (out == text)
        return true;
    const std::string temp = cuePath + ".new";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out;
        if (!f.flush())
            return false;
    }
    return std::rename(temp.c_str(), cuePath.c_str()) == 0;
}

Command TemporaryDiscImageCommand(const StageValues &v, int parts, int k)
{
    Command cmd = DiscImageCommand(v, parts, k);
    const std::string x = DiscImageDescription(v, parts, k);
    const std::string i = DiscImageBase(v, parts, k);
    cmd.args = {x, "-c" + i + ".cue.part", "-b" + i + ".bin.part", "-p"};
    cmd.shownArgs = {"'" + x + "'", "-c'" + i + ".cue.part'", "-b'" + i + ".bin.part'", "-p"};
    return cmd;
}

bool CommitDiscImage(const std::string &imageBase, std::string &error)
{
    namespace fs = std::filesystem;
    const std::string tempBin = imageBase + ".bin.part", tempCue = imageBase + ".cue.part";
    const std::string bin = pathCaseBlind(imageBase + ".bin"), cue = pathCaseBlind(imageBase + ".cue");
    std::string text;
    {
        std::ifstream in(tempCue, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        if (!in) {
            error = "cannot read " + tempCue;
            return false;
        }
        text = all.str();
    }
    // The FILE line names the bin as vcdxbuild was given it: the temporary path.
    const std::string named = "FILE \"" + tempBin + "\"";
    for (size_t at; (at = text.find(named)) != std::string::npos;)
        text.replace(at, named.size(), "FILE \"" + fs::path(bin).filename().string() + "\"");
    {
        std::ofstream f(tempCue, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) {
            error = "cannot write " + tempCue;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tempBin, bin, ec);
    if (!ec)
        fs::rename(tempCue, cue, ec);
    if (ec) {
        error = "cannot rename the image to " + bin + " and " + cue + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace tw
