/*
 * Finds what a work-folder cleanup needs from the input box Text3. A disc input cleans the output
 * folder in Text2, and an info file cleans its own folder. CleanWorkFolder hands that folder, the
 * matching list and the encoder batch list in the scratch folder to CleanFolder.
 */
#include "app/work_folder_cleanup.h"
#include "scan/chosen_discs.h"

#include "base/case_blind.h"
#include "base/text.h"
#include "encode/encoder_batch.h"
#include "run/clean_work_folder.h"

namespace tw {

namespace {

bool inputIsDisc(const MainForm &form)
{
    return InputIsDisc(form.Text3.text);
}

} // namespace

std::string CleanTargetFolder(MainForm &form)
{
    std::string folder;
    if (inputIsDisc(form)) {
        folder = form.platform.shortPath(form.Text2.text);
    } else {
        const std::string path = trimBlanks(form.Text3.text);
        // Only '/' separates folders here. A path without one gives no folder, and the kept folder
        // ends in its slash: "/x/Riped_1.twk" gives "/x/".
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        folder = form.platform.shortPath(path.substr(0, slash + 1));
    }
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool UsesInputSetList(const MainForm &form)
{
    if (inputIsDisc(form))
        return false;
    const std::string path = trimBlanks(form.Text3.text);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() < 5)
        return false;
    // The last five characters are dropped, so "Riped_1.twk" compares "Riped_" with "riped_". A
    // name shorter than five cannot match.
    return equalsCaseBlind(name.substr(0, name.size() - 5), "riped_");
}

void CleanWorkFolder(MainForm &form)
{
    const std::string folder = CleanTargetFolder(form);
    const auto &list = UsesInputSetList(form) ? InputSetCleanList() : FullCleanList();
    const std::string batchList = encoderBatchPath(form.platform.scratchFolder());
    if (folder.empty()) {
        // No folder to clean; the batch list still goes.
        CleanFolder({}, {""}, batchList);
        return;
    }
    CleanFolder(folder, list, batchList);
}

} // namespace tw
