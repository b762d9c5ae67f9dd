// Step 6: one bin/cue image per volume, built by vcdxbuild from the volume's description.
#include "run/stage_commands.h"

#include "platform/platform.h"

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

void BuildDiscImage(Platform &platform, const StageValues &v, int parts, int k, const ToolLineHandler &onLine)
{
    platform.runCommand(DiscImageCommand(v, parts, k), onLine);
}

} // namespace tw
