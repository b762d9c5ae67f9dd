// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/work_folder_cleanup.h"

#include "base/case_blind.h"
#include "base/text.h"
#include "encode/encoder_batch.h"
#include "platform/platform.h"
#include "run/clean_work_folder.h"

namespace tw {

std::string CleanTargetFolder(Platform &platform, const ConversionJob &job)
{
    std::string folder;
    if (job.inputIsDisc()) {
        folder = platform.shortPath(job.folder.empty() ? "/" : job.folder);
    } else {
        const std::string &path = job.infoFile;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        folder = platform.shortPath(path.substr(0, slash + 1));
    }
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool UsesInputSetList(const ConversionJob &job)
{
    if (job.inputIsDisc())
        return false;
    const std::string &path = job.infoFile;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() < 5)
        return false;
    return equalsCaseBlind(name.substr(0, name.size() - 5), "riped_");
}

void CleanWorkFolder(Platform &platform, const ConversionJob &job)
{
    const std::string folder = CleanTargetFolder(platform, job);
    const auto &list = UsesInputSetList(job) ? InputSetCleanList() : FullCleanList();
    const std::string batchList = encoderBatchPath(platform.scratchFolder());
    if (folder.empty()) {
        // No folder to clean; the batch list still goes.
        CleanFolder({}, {""}, batchList);
        return;
    }
    CleanFolder(folder, list, batchList);
}

} // namespace tw
