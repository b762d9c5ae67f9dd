// Optical drives, TARNWICK_DRIVES folders and volume labels.
#include "platform/linux_platform.h"

namespace tw {

std::vector<Drive> LinuxPlatform::drives() { return {}; }
std::string LinuxPlatform::volumeLabel(const std::string &) { return {}; }

} // namespace tw
