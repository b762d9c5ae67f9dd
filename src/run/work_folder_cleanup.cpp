// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/work_folder_cleanup.h"

#include "encode/encoder_batch.h"
#include "platform/platform.h"
#include "run/clean_work_folder.h"

namespace tw {

void CleanWorkFolder(Platform &platform, const std::string &workFolder)
{
    const std::string batchList = encoderBatchPath(platform.scratchFolder());
    if (workFolder.empty()) {
        // No folder to clean; the batch list still goes.
        CleanFolder({}, {""}, batchList);
        return;
    }
    CleanFolder(workFolder + "/", FullCleanList(), batchList);
}

} // namespace tw
