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
    std::string error;
    SafeOutput cue;
    return cue.create(cuePath, error) && cue.write(out.data(), out.size(), error) && cue.commit(error);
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

Command TemporaryDiscImageCommand(const StageValues &v, int parts, int k, const DiscImageTemp &temp)
{
    Command cmd = DiscImageCommand(v, parts, k);
    const std::string x = DiscImageDescription(v, parts, k);
    cmd.args = {x, "-c" + temp.cue(), "-b" + temp.bin(), "-p"};
    cmd.shownArgs = {"'" + x + "'", "-c'" + temp.cue() + "'", "-b'" + temp.bin() + "'", "-p"};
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
