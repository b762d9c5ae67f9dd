// SPDX-License-Identifier: GPL-3.0-or-later
// "DVD": the paths of the authored result, its disc image command and its size on disk.
#include <filesystem>

#include "base/case_blind.h"
#include "run/run_plan.h"
#include "run/stage_commands.h"
#include "run/work_names.h"

namespace fs = std::filesystem;

namespace tw {

std::string DvdOutputFolder(const RunPlan &plan)
{
    return plan.dvdFolder;
}

std::string DvdVideoStream(const RunPlan &plan)
{
    return plan.workFolder + "/" + work::kVideoStream;
}

std::string DvdImagePath(const ConversionJob &job)
{
    // For example, folder "/out" and name "clip" give "/out/clip.iso".
    return job.folder + "/" + job.name + ".iso";
}

Command DvdImageCommand(const ConversionJob &job, const RunPlan &plan)
{
    Command c;
    c.program = plan.appFolder + "/ifoedit/dvdimage.bat";
    // The batch file gets the authored folder, the image path and the job name, in that order.
    c.args = {DvdOutputFolder(plan), DvdImagePath(job), job.name};
    return c;
}

long long FolderBytes(const std::string &folder)
{
    std::error_code ec;
    // The folder is found in any letter case. A missing folder, or anything that is not a
    // directory, counts as 0 bytes.
    const std::string real = pathCaseBlind(folder);
    if (!fs::is_directory(real, ec))
        return 0;
    long long total = 0;
    // The walk ends at its first error, so the total covers only the files visited up to then.
    // Only regular files add their size.
    for (auto it = fs::recursive_directory_iterator(real, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            total += static_cast<long long>(it->file_size(ec));
    }
    return total;
}

} // namespace tw
