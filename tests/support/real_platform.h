// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux platform for tests that run the real tools: the build's application folder, a
// scratch folder and drives chosen by the test, and message boxes recorded instead of shown.
#pragma once
#include <string>
#include <vector>

#include "platform/linux_platform.h"
#include "support/quiet_desktop.h"
#include "support/test_env.h"

namespace testenv {

class RealPlatform : public tw::LinuxPlatform, public QuietDesktop {
public:
    std::string scratch;
    std::vector<tw::Drive> discs;
    std::vector<std::string> shown;
    std::string appFolder() const override { return appDir().string(); }
    std::string scratchFolder() override { return scratch; }
    std::vector<tw::Drive> drives() override { return discs; }
    void messageBox(const std::string &text, const std::string &) override { shown.push_back(text); }
};

} // namespace testenv
