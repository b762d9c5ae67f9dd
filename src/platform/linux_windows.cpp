// Top-level window search and close over X11.
#include "platform/linux_platform.h"

namespace tw {

uint64_t LinuxPlatform::findTopWindow(const std::string &) { return 0; }
bool LinuxPlatform::closeAppByTitle(const std::string &) { return false; }

} // namespace tw
