// The machine's power-off request.
#include "platform/linux_platform.h"

namespace tw {

bool LinuxPlatform::powerOff() { return false; }

} // namespace tw
