// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_request.h"

#include <atomic>

namespace tw {

namespace {
// Lock-free atomics are safe to set from a signal handler.
std::atomic<bool> gStop{false};
std::atomic<int> gSignal{0};
std::atomic<bool> gActive{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
} // namespace

void RequestStop(int signal)
{
    if (signal)
        gSignal.store(signal);
    gStop.store(true);
}

bool StopRequested()
{
    return gStop.load();
}
int StopSignal()
{
    return gSignal.load();
}

void ClearStop()
{
    gStop.store(false);
}

void SetRunActive(bool active)
{
    gActive.store(active);
}
bool RunActive()
{
    return gActive.load();
}

} // namespace tw
