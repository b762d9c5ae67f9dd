// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop for tests on the real platform: dialogs answer "cancelled", nothing is shown or
// opened. A test class overrides what it wants to record.
#pragma once
#include <string>

#include "platform/desktop.h"

namespace testenv {

class QuietDesktop : public tw::Desktop {
public:
    void messageBox(const std::string &, const std::string &) override {}
    bool askYesNo(const std::string &, const std::string &) override { return false; }
    std::string browseForFolder(const std::string &, const std::string &) override { return {}; }
    std::string openFileDialog(const std::string &, const std::string &) override { return {}; }
    void navigate(const std::string &) override {}
};

} // namespace testenv
