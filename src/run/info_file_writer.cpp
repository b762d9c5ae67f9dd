#include "run/info_file_writer.h"

#include "base/case_blind.h"
#include "base/whole_file.h"
#include "run/file_name.h"

namespace tw {

std::string InfoFileText(const ConversionJob &job)
{
    std::string t;
    for (const std::string *line :
         {&job.chain.entry, &job.formatText, &job.aspectText, &job.audio.entry, &job.nameText}) {
        t += *line;
        t += "\r\n";
    }
    return t;
}

bool WriteInfoFile(const ConversionJob &job, const std::string &workFolder, const std::string &stem, std::string &error)
{
    if (!IsPlainFileName(stem)) {
        error = "\"" + stem + "\" is not a plain file name.";
        return false;
    }
    const std::string folder = workFolder.empty() ? "/" : workFolder;
    return writeWholeFile(pathInFolderCaseBlind(folder, stem + "_1.twk"), InfoFileText(job), error);
}

} // namespace tw
