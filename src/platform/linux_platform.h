// SPDX-License-Identifier: GPL-3.0-or-later
// The real platform on Linux (QtCore for processes and settings, X11 for window search,
// /sys and mount tables for drives, logind/systemctl for power-off).
#pragma once
#include "platform/platform.h"

namespace tw {

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    std::string appFolder() const override;
    std::string scratchFolder() override;
    std::string shortPath(const std::string &path) override;
    bool isInstalled() const override;
    std::string installFolder() const override;

    std::vector<Drive> drives() override;
    std::string volumeLabel(const std::string &root) override;

    CommandOutcome runCommand(const Command &cmd,
                              const std::function<void(const std::string &line)> &onOutputLine) override;
    std::string fileInUse(const std::string &path) override;

    uint64_t findTopWindow(const std::string &pattern) override;
    bool closeAppByTitle(const std::string &pattern) override;

    bool powerOff() override;

    std::string getSetting(const std::string &app, const std::string &section, const std::string &key,
                           const std::string &fallback) override;
    void saveSetting(const std::string &app, const std::string &section, const std::string &key,
                     const std::string &value) override;

    // Why scratchFolder() is empty: the places tried (see scratch_folder.h); "" when it is not.
    std::string scratchError() const { return scratchError_; }

private:
    std::string appFolder_;
    std::string scratch_;
    std::string scratchError_;
};

} // namespace tw
