// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/job_writers.h"

#include "platform/platform.h"

namespace tw {

VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount)
{
    // The job's format, encoding type and chain length in seconds are combined with the caller's
    // paths and volume count; writeVcdImagerXml does all the writing.
    VcdXmlFiles files;
    files.format = job.format;
    files.type = job.encoding;
    files.chainSeconds = job.chain.seconds();
    files.firstMpegPath = firstMpegPath;
    files.cellTimesPath = cellTimesPath;
    files.volumeCount = volumeCount;
    return writeVcdImagerXml(platform, files);
}

} // namespace tw
