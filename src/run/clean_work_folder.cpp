#include "run/clean_work_folder.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/main_form.h"
#include "encode/encoder_batch.h"
#include "encode/peer_file.h"

namespace fs = std::filesystem;

namespace tw {

const std::vector<std::string> &FullCleanList()
{
    static const std::vector<std::string> list = {"riped*.idx", "riped*.d2v", "riped*.lst", "riped*.wav",
                                                  "riped*.ac3", "riped*.vob", "riped*.m2v", "riped*.mp2",
                                                  "riped*.ifo", "riped*.txt", ""};
    return list;
}

const std::vector<std::string> &InputSetCleanList()
{
    static const std::vector<std::string> list = {"riped*.lst", "riped*.wav", "riped*.ac3",
                                                  "",           "riped*.mp2", "riped*.ifo"};
    return list;
}

namespace {

bool inputIsDisc(const MainForm &form) { return trimBlanks(form.Text3.text) == "DVD-ROM DRIVE"; }

} // namespace

std::string CleanTargetFolder(MainForm &form)
{
    std::string folder;
    if (inputIsDisc(form)) {
        folder = form.platform.shortPath(form.Text2.text);
    } else {
        const std::string path = trimBlanks(form.Text3.text);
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
    return ::strcasecmp(name.substr(0, name.size() - 5).c_str(), "riped_") == 0;
}

std::vector<std::string> CleanFolder(const std::string &folder, const std::vector<std::string> &list,
                                     const std::string &batchList)
{
    std::vector<std::string> deleted;
    for (const auto &pattern : list) {
        if (pattern.empty()) {
            const std::string batch = pathCaseBlind(batchList);
            struct stat st{};
            if (::lstat(batch.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(batch.c_str()) == 0)
                deleted.push_back(batch);
            continue;
        }
        std::vector<std::string> names;
        if (DIR *d = ::opendir(folder.c_str())) {
            while (dirent *e = ::readdir(d))
                if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0)
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            const std::string path = folder + n;
            struct stat st{};
            if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            if (::unlink(path.c_str()) == 0)
                deleted.push_back(path);
        }
    }
    return deleted;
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
