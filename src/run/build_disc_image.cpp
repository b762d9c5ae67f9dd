// SPDX-License-Identifier: GPL-3.0-or-later
// Step 6: one bin/cue image per volume, built by vcdxbuild from the volume's description.
#include "run/stage_commands.h"

#include "base/case_blind.h"
#include "base/text.h"
#include "platform/platform.h"
#include "platform/scratch_folder.h"

#include "common/safe_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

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

DiscImageTemp::~DiscImageTemp()
{
    if (folder_.empty())
        return;
    // Only what vcdxbuild was told to write is removed; the folder goes once it is empty.
    ::unlink(cue().c_str());
    ::unlink(bin().c_str());
    ::rmdir(folder_.c_str());
}

bool DiscImageTemp::make(const std::string &imageBase, const std::string &scratch, std::string &error)
{
    name_ = std::filesystem::path(imageBase).filename().string();
    folder_ = MakePrivateFolderFor(imageBase + ".bin", error).string();
    // Should the program be killed while vcdxbuild writes, the next start removes the folder.
    if (!folder_.empty())
        RememberRunFolder(scratch, folder_);
    return !folder_.empty();
}

std::string DiscImageTemp::cue() const
{
    return folder_ + "/" + name_ + ".cue";
}

std::string DiscImageTemp::bin() const
{
    return folder_ + "/" + name_ + ".bin";
}

std::string PlannedDiscImageFolder(const std::string &imageBase)
{
    const std::filesystem::path base(imageBase);
    return (base.parent_path() / ("." + base.filename().string() + ".bin." + kUnknownRandom + ".part")).string();
}

Command TemporaryDiscImageCommand(const ConversionJob &job, const std::string &appFolder, int parts, int k,
                                  const std::string &cue, const std::string &bin)
{
    Command cmd = DiscImageCommand(job, appFolder, parts, k);
    const std::string x = DiscImageDescription(job, parts, k);
    cmd.args = {x, "-c" + cue, "-b" + bin, "-p"};
    cmd.shownArgs = {"'" + x + "'", "-c'" + cue + "'", "-b'" + bin + "'", "-p"};
    return cmd;
}

bool CommitDiscImage(const std::string &imageBase, const DiscImageTemp &temp, std::string &error)
{
    namespace fs = std::filesystem;
    const std::string bin = pathCaseBlind(imageBase + ".bin"), cue = pathCaseBlind(imageBase + ".cue");
    std::string text;
    {
        std::ifstream in(temp.cue(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        if (!in) {
            error = "cannot read " + temp.cue();
            return false;
        }
        text = all.str();
    }
    // The FILE line names the bin as vcdxbuild was given it: the path in the private folder.
    const std::string named = "FILE \"" + temp.bin() + "\"";
    for (size_t at; (at = text.find(named)) != std::string::npos;)
        text.replace(at, named.size(), "FILE \"" + fs::path(bin).filename().string() + "\"");
    SafeOutput sheet;
    if (!sheet.create(cue, error) || !sheet.write(text.data(), text.size(), error))
        return false;
    // The bin first: the cue names it. rename() replaces a file or a link of the name.
    if (::rename(temp.bin().c_str(), bin.c_str()) != 0) {
        error = "cannot rename the image to " + bin + ": " + std::strerror(errno);
        return false;
    }
    return sheet.commit(error);
}

} // namespace tw
