// Folders, dialogs, the desktop and the settings store.
#include "platform/linux_platform.h"

namespace tw {

LinuxPlatform::LinuxPlatform() {}
LinuxPlatform::~LinuxPlatform() {}
std::string LinuxPlatform::appFolder() const { return appFolder_; }
std::string LinuxPlatform::scratchFolder() { return scratch_; }
std::string LinuxPlatform::shortPath(const std::string &) { return {}; }
bool LinuxPlatform::isInstalled() const { return true; }
std::string LinuxPlatform::installFolder() const { return TARNWICK_INSTALL_DIR; }
void LinuxPlatform::messageBox(const std::string &, const std::string &) {}
std::string LinuxPlatform::browseForFolder(const std::string &) { return {}; }
std::string LinuxPlatform::openFileDialog(const std::string &, const std::string &) { return {}; }
void LinuxPlatform::navigate(const std::string &) {}
std::string LinuxPlatform::getSetting(const std::string &, const std::string &, const std::string &,
                                      const std::string &fallback) { return fallback; }
void LinuxPlatform::saveSetting(const std::string &, const std::string &, const std::string &,
                                const std::string &) {}

} // namespace tw
