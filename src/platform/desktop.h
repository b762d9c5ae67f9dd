// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop shows the user: message boxes, the folder and file dialogs, and opening a
// document or web address. Only controllers (the window's handlers, the command line) use it;
// the program's logic returns its results and errors instead. QtDesktop (src/desktop) is the
// real one; the command line has its own that writes to the terminal; FakePlatform records.
#pragma once
#include <string>

namespace tw {

class Desktop {
public:
    virtual ~Desktop() = default;

    // A message box with one OK button; lines are separated by '\r' (code 13). Blocks until
    // the user closes it.
    virtual void messageBox(const std::string &text, const std::string &title = "Tarnwick") = 0;
    // A question with Yes and No buttons (No is the default); true for Yes.
    virtual bool askYesNo(const std::string &text, const std::string &title = "Tarnwick") = 0;
    // The folder picker, opened at `startFolder` (the home folder when that is "" or gone); the
    // chosen folder, or the empty text when cancelled.
    virtual std::string browseForFolder(const std::string &title, const std::string &startFolder) = 0;
    // The file-open dialog; filter as "Description (*.ext)|*.ext", several such pairs joined by
    // '|', several patterns of one pair by ';'. A folder holding a DVD-Video (or its VIDEO_TS
    // folder) may be chosen too, when a filter names VIDEO_TS.IFO. The chosen file or "".
    virtual std::string openFileDialog(const std::string &title, const std::string &filter) = 0;
    // Opens a document or web address with the desktop's default handler; where none can be
    // started, a document in the program's own help window; what cannot be opened at all is
    // reported in a message box.
    virtual void navigate(const std::string &target) = 0;
};

} // namespace tw
