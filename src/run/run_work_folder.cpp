// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_work_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/scratch_folder.h"
#include "run/work_names.h"

namespace tw {

namespace {

// Builds the mkdtemp template: mkdtemp replaces the six trailing X's, so an output folder "/out"
// gives "/out/.tarnwick-work-XXXXXX".
std::string templateIn(const ConversionJob &job)
{
    return job.folder + "/" + work::kWorkFolderPrefix + "XXXXXX";
}

} // namespace

std::string PlannedWorkFolder(const ConversionJob &job)
{
    return templateIn(job);
}

bool RunWorkFolder::make(const ConversionJob &job, const std::string &scratch, std::string &error)
{
    const std::string pattern = templateIn(job);
    // mkdtemp writes the chosen name into its argument, so the pattern is copied into a writable
    // buffer that ends in a NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        error = "the work folder " + pattern + " could not be made: " + std::strerror(errno);
        return false;
    }
    // path_ takes the name mkdtemp filled in; on failure it stays "", so empty() and remove()
    // treat the folder as never made.
    path_ = name.data();
    // Should the program be killed, the next start removes the folder.
    RememberRunFolder(scratch, path_);
    return true;
}

bool RunWorkFolder::empty() const
{
    if (path_.empty())
        return true;
    std::error_code ec;
    const bool nothing = std::filesystem::is_empty(path_, ec);
    // A folder that cannot be read counts as not empty.
    return nothing && !ec;
}

void RunWorkFolder::remove()
{
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    // path_ is cleared even when removal fails, so a second remove() does nothing.
    path_.clear();
}

} // namespace tw
