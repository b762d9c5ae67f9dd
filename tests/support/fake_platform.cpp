// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_platform.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tw {

namespace {

// Returns the text after the last '/', or the whole path when it has none; a backslash is not
// taken as a separator.
std::string fileNameOf(const std::string &path)
{
    auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// mkdtemp replaces the trailing XXXXXX in place, so the template is copied into a writable buffer
// that ends in a NUL.
std::string makeTempFolder(const char *tag)
{
    std::string templ = (fs::temp_directory_path() / (std::string("tarnwick-fake-") + tag + "-XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return fs::temp_directory_path().string();
    return buf.data();
}

} // namespace

// Each instance makes its own two folders and lists them in madeFolders_; overwriting
// appFolderValue or scratchValue later does not change which folders the destructor removes.
FakePlatform::FakePlatform()
{
    appFolderValue = makeTempFolder("app");
    scratchValue = makeTempFolder("scratch");
    madeFolders_ = {appFolderValue, scratchValue};
}

// remove_all reports errors through ec, which is ignored, so the destructor does not throw over a
// folder that is busy or already gone.
FakePlatform::~FakePlatform()
{
    std::error_code ec;
    for (const auto &f : madeFolders_)
        fs::remove_all(f, ec);
}

std::vector<std::string> FakePlatform::commandTexts() const
{
    std::vector<std::string> t;
    for (const auto &c : commands)
        t.push_back(c.text());
    return t;
}

void FakePlatform::onProgram(const std::string &fileName, ProgramHandler handler)
{
    // The key is upper-cased because runCommand upper-cases the file name of cmd.program before
    // its lookup; registering the same name again replaces the earlier handler.
    handlers_[toUpperAscii(fileName)] = std::move(handler);
}

std::string FakePlatform::appFolder() const
{
    return appFolderValue;
}
std::string FakePlatform::scratchFolder()
{
    return scratchValue;
}

// Gives the path back unchanged when it exists and an empty string otherwise, including for an
// empty path; the error_code form keeps the check from throwing.
std::string FakePlatform::shortPath(const std::string &path)
{
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return {};
    return path;
}

bool FakePlatform::isInstalled() const
{
    return installed;
}
std::string FakePlatform::installFolder() const
{
    return installFolderValue;
}

// Text and title go into parallel vectors at the same index, so messageTitles[i] belongs to
// messages[i].
void FakePlatform::messageBox(const std::string &text, const std::string &title)
{
    messages.push_back(text);
    messageTitles.push_back(title);
    if (onMessage)
        onMessage(text);
}

// The question is recorded even when no answer is queued; answers are used front first, one per
// call, and the title is ignored.
bool FakePlatform::askYesNo(const std::string &text, const std::string &)
{
    questions.push_back(text);
    if (yesNoAnswers.empty())
        return false;
    const bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

// Like askYesNo, each call records its arguments and takes the next queued answer, or an empty
// string once the queue is empty.
std::string FakePlatform::browseForFolder(const std::string &title, const std::string &startFolder)
{
    browseTitles.push_back(title);
    browseStarts.push_back(startFolder);
    if (folderAnswers.empty())
        return {};
    auto a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
}

std::string FakePlatform::openFileDialog(const std::string &title, const std::string &filter)
{
    openDialogs.emplace_back(title, filter);
    if (fileAnswers.empty())
        return {};
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

void FakePlatform::navigate(const std::string &target)
{
    navigated.push_back(target);
}

std::vector<Drive> FakePlatform::drives()
{
    return driveList;
}

std::string FakePlatform::volumeLabel(const std::string &root)
{
    auto it = labels.find(root);
    return it == labels.end() ? std::string() : it->second;
}

// The command is recorded before anything else, and the file name after the last '/' is
// upper-cased to find both the exit status and the handler; with no handler the output is empty,
// and with no exit status the outcome keeps its default.
CommandOutcome FakePlatform::runCommand(const Command &cmd,
                                        const std::function<void(const std::string &line)> &onOutputLine)
{
    commands.push_back(cmd);
    const std::string program = toUpperAscii(fileNameOf(cmd.program));
    CommandOutcome outcome;
    if (auto e = exitStatuses.find(program); e != exitStatuses.end())
        outcome.exitStatus = e->second;
    auto it = handlers_.find(program);
    std::string out;
    if (it != handlers_.end())
        out = it->second(cmd);
    // With a stdoutFile the whole output replaces that file's contents, and neither lastLines nor
    // onOutputLine sees any of it.
    if (!cmd.stdoutFile.empty()) {
        std::ofstream f(cmd.stdoutFile, std::ios::binary | std::ios::trunc);
        f << out;
        return outcome;
    }
    std::istringstream in(out);
    std::string line;
    // One trailing '\r' is dropped so CRLF text splits the same as LF text. Empty lines still
    // reach onOutputLine but are not kept, and lastLines keeps only the newest kKeptLastLines:
    // with a limit of 3, lines a, b, c, d leave b, c, d.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            outcome.lastLines.push_back(line);
            if (outcome.lastLines.size() > kKeptLastLines)
                outcome.lastLines.erase(outcome.lastLines.begin());
        }
        if (onOutputLine)
            onOutputLine(line);
    }
    return outcome;
}

// A canned answer wins even for a file that exists; otherwise only existence decides.
std::string FakePlatform::fileInUse(const std::string &path)
{
    auto it = fileInUseAnswers.find(path);
    if (it != fileInUseAnswers.end())
        return it->second;
    std::error_code ec;
    return fs::exists(path, ec) ? "False" : "No File";
}

// The handle is the 1-based index of the first matching title, so 0 means no match and the first
// window answers 1.
uint64_t FakePlatform::findTopWindow(const std::string &pattern)
{
    windowSearches.push_back(pattern);
    for (size_t i = 0; i < windowTitles.size(); ++i)
        if (matchTitlePattern(pattern, windowTitles[i]))
            return i + 1;
    return 0;
}

// Only the first matching window is removed, so a second window with a matching title can still be
// found or closed afterwards.
bool FakePlatform::closeAppByTitle(const std::string &pattern)
{
    closedTitles.push_back(pattern);
    for (auto it = windowTitles.begin(); it != windowTitles.end(); ++it)
        if (matchTitlePattern(pattern, *it)) {
            windowTitles.erase(it);
            return true;
        }
    return false;
}

bool FakePlatform::powerOff()
{
    ++powerOffRequests;
    return powerOffResult;
}

std::string FakePlatform::getSetting(const std::string &app, const std::string &section, const std::string &key,
                                     const std::string &fallback)
{
    auto it = settings.find(app + "/" + section + "/" + key);
    return it == settings.end() ? fallback : it->second;
}

// Overwrites any earlier value under the same joined key, which getSetting then returns instead of
// its fallback.
void FakePlatform::saveSetting(const std::string &app, const std::string &section, const std::string &key,
                               const std::string &value)
{
    settings[app + "/" + section + "/" + key] = value;
}

} // namespace tw
