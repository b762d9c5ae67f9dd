// Running outside tools and the file-in-use test.
#include "platform/linux_platform.h"

namespace tw {

void LinuxPlatform::runCommand(const Command &, const std::function<void(const std::string &)> &) {}
std::string LinuxPlatform::fileInUse(const std::string &) { return "No File"; }

} // namespace tw
