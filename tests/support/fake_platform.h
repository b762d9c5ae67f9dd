// SPDX-License-Identifier: GPL-3.0-or-later
// A scriptable platform and desktop for logic tests. It records every command run and every
// message box, and answers from canned data: a handler per program stands in for the outside tool.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/platform.h"

namespace tw {

class FakePlatform : public Platform, public Desktop {
public:
    // What a program handler returns: the text the tool would print (written to the
    // command's stdoutFile when it has one, else handed line by line to onOutputLine).
    using ProgramHandler = std::function<std::string(const Command &cmd)>;

    FakePlatform();
    ~FakePlatform() override;

    // --- what the logic did ------------------------------------------------------------------
    std::vector<Command> commands;                                // every runCommand, in order
    std::vector<std::string> messages;                            // every messageBox text, in order
    std::vector<std::string> messageTitles;                       // their titles
    std::vector<std::string> questions;                           // every askYesNo text, in order
    std::vector<std::string> browseTitles;                        // titles of browseForFolder calls
    std::vector<std::string> browseStarts;                        // their start folders
    std::vector<std::pair<std::string, std::string>> openDialogs; // (title, filter)
    std::vector<std::string> navigated;                           // every navigate target
    std::vector<std::string> closedTitles;                        // every closeAppByTitle pattern
    std::vector<std::string> windowSearches;                      // every findTopWindow pattern
    int powerOffRequests = 0;                                     // never powers anything off

    // Texts of the commands run so far (Command::text()).
    std::vector<std::string> commandTexts() const;

    // --- canned answers ----------------------------------------------------------------------
    // Registers the stand-in for a program, by its file name (compared without regard to
    // case: "vStrip.exe" matches ".../vstrip.exe"). Unregistered programs print nothing.
    void onProgram(const std::string &fileName, ProgramHandler handler);
    // The exit status a program ends with, by its upper-cased file name (0 when not given).
    std::map<std::string, int> exitStatuses;

    std::string appFolderValue; // default: a fresh temp folder
    std::string scratchValue;   // default: a fresh temp folder
    bool installed = true;
    std::string installFolderValue = "/usr/local/lib/tarnwick";
    std::vector<Drive> driveList;
    std::map<std::string, std::string> labels; // drive root -> volume label
    // fileInUse answers by path; a missing entry answers from the file system
    // ("No File" when the file does not exist, else "False").
    std::map<std::string, std::string> fileInUseAnswers;
    std::vector<std::string> windowTitles;       // visible top-level windows, first match wins
    std::deque<std::string> folderAnswers;       // answers of browseForFolder; "" when empty
    std::deque<std::string> fileAnswers;         // answers of openFileDialog; "" when empty
    std::map<std::string, std::string> settings; // key "app/section/key"
    bool powerOffResult = true;
    std::deque<bool> yesNoAnswers; // answers of askYesNo; No when empty
    // Called at each messageBox, after it is recorded (e.g. to check the window state then).
    std::function<void(const std::string &text)> onMessage;

    // --- Platform and Desktop ----------------------------------------------------------------------------
    std::string appFolder() const override;
    std::string scratchFolder() override;
    std::string shortPath(const std::string &path) override;
    bool isInstalled() const override;
    std::string installFolder() const override;

    void messageBox(const std::string &text, const std::string &title = "Tarnwick") override;
    bool askYesNo(const std::string &text, const std::string &title = "Tarnwick") override;
    std::string browseForFolder(const std::string &title, const std::string &startFolder) override;
    std::string openFileDialog(const std::string &title, const std::string &filter) override;
    void navigate(const std::string &target) override;

    std::vector<Drive> drives() override;
    std::string volumeLabel(const std::string &root) override;

    CommandOutcome runCommand(const Command &cmd,
                              const std::function<void(const std::string &line)> &onOutputLine = {}) override;
    std::string fileInUse(const std::string &path) override;

    uint64_t findTopWindow(const std::string &pattern) override;
    bool closeAppByTitle(const std::string &pattern) override;

    bool powerOff() override;

    std::string getSetting(const std::string &app, const std::string &section, const std::string &key,
                           const std::string &fallback) override;
    void saveSetting(const std::string &app, const std::string &section, const std::string &key,
                     const std::string &value) override;

private:
    std::map<std::string, ProgramHandler> handlers_; // upper-cased file name -> handler
    std::vector<std::string> madeFolders_;           // temp folders to remove at the end
};

} // namespace tw
