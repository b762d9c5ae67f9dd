// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop of a Qt Widgets program: message boxes and dialogs owned by the active window,
// pages opened with the desktop's default handler.
#pragma once
#include "platform/desktop.h"

namespace tw {

class QtDesktop : public Desktop {
public:
    void messageBox(const std::string &text, const std::string &title = "Tarnwick") override;
    bool askYesNo(const std::string &text, const std::string &title = "Tarnwick") override;
    std::string browseForFolder(const std::string &title, const std::string &startFolder) override;
    std::string openFileDialog(const std::string &title, const std::string &filter) override;
    void navigate(const std::string &target) override;
};

} // namespace tw
