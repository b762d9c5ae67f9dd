// "DVD": the paths of the authored result, its disc image command and its size on disk.
#include <filesystem>

#include "base/case_blind.h"
#include "run/stage_commands.h"

namespace fs = std::filesystem;

namespace tw {

std::string DvdVideoStream(const StageValues &v)
{
    return v.setFolder + "Riped.m2v";
}

std::string DvdImagePath(const StageValues &v)
{
    return v.workFolder + "/" + v.fileName + ".iso";
}

Command DvdImageCommand(const StageValues &v)
{
    Command c;
    c.program = v.appFolder + "/ifoedit/dvdimage.bat";
    c.args = {v.setFolder, DvdImagePath(v), v.fileName};
    return c;
}

long long FolderBytes(const std::string &folder)
{
    std::error_code ec;
    const std::string real = pathCaseBlind(folder);
    if (!fs::is_directory(real, ec))
        return 0;
    long long total = 0;
    for (auto it = fs::recursive_directory_iterator(real, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            total += static_cast<long long>(it->file_size(ec));
    }
    return total;
}

} // namespace tw
