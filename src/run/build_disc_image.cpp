// Step 6: one bin/cue image per volume, built by vcdxbuild from the volume's description.
#include "run/stage_commands.h"

#include "base/case_blind.h"
#include "base/text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw {

std::string DiscImageDescription(const ConversionJob &job, int parts, int k)
{
    const std::string base = job.folder + "/" + job.name;
    return parts == 1 ? base + ".xml" : base + "_" + std::to_string(k) + ".xml";
}

std::string DiscImageBase(const ConversionJob &job, int parts, int k)
{
    const std::string base = job.folder + "/" + job.name;
    return parts == 1 ? base : base + "_Disc_" + std::to_string(k);
}

Command DiscImageCommand(const ConversionJob &job, const std::string &appFolder, int parts, int k)
{
    const std::string x = DiscImageDescription(job, parts, k);
    const std::string i = DiscImageBase(job, parts, k);
    Command cmd;
    cmd.program = appFolder + "/vcdimager/vcdxbuild";
    cmd.args = {x, "-c" + i + ".cue", "-b" + i + ".bin", "-p"};
    cmd.shownArgs = {"'" + x + "'", "-c'" + i + ".cue'", "-b'" + i + ".bin'", "-p"};
    // vcdxbuild resolves relative paths in the description against its working folder.
    cmd.workingFolder = job.folder.empty() ? "/" : job.folder;
    return cmd;
}

Command TemporaryDiscImageCommand(const ConversionJob &job, const std::string &appFolder, int parts, int k)
{
    Command cmd = DiscImageCommand(job, appFolder, parts, k);
    const std::string x = DiscImageDescription(job, parts, k);
    const std::string i = DiscImageBase(job, parts, k);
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
