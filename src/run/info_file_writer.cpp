// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/info_file_writer.h"

#include "base/case_blind.h"
#include "base/whole_file.h"
#include "run/file_name.h"

namespace tw {

std::string InfoFileText(const ConversionJob &job)
{
    // Only the title set, number and length are copied from the job's chain; every other field of
    // the ScannedChain keeps its default.
    ScannedChain chain;
    chain.titleSet = job.chain.titleSet;
    chain.number = job.chain.number;
    chain.length = job.chain.length;
    std::string t;
    // The order of the lines is fixed: chain, format, aspect ratio, audio, name. Each line is
    // followed by CR LF.
    for (const std::string &line : {ChainEntry(chain), TextOf(VideoFormatChoices(), job.format),
                                    TextOf(AspectRatioChoices(), job.aspect), AudioEntry(job.audio), job.name}) {
        t += line;
        t += "\r\n";
    }
    return t;
}

bool WriteInfoFile(const ConversionJob &job, const std::string &folder, const std::string &stem, std::string &error)
{
    // The stem is checked first, so it can never carry a path out of the folder.
    if (!IsPlainFileName(stem)) {
        error = "\"" + stem + "\" is not a plain file name.";
        return false;
    }
    // An empty folder means "/". The target is looked up without regard to case, so an existing
    // file spelled differently is the one replaced.
    return writeWholeFile(pathInFolderCaseBlind(folder.empty() ? "/" : folder, stem + "_1.twk"), InfoFileText(job),
                          error);
}

} // namespace tw
