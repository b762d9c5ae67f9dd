// SPDX-License-Identifier: GPL-3.0-or-later
// Power-off: the run asks the platform once; the Linux platform refuses while
// TARNWICK_NO_POWEROFF is set (the tests always run with it set).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux_platform.h"
#include "run/force_shutdown.h"
#include "support/fake_platform.h"

using namespace tw;

TEST(ForceShutdown, AsksThePlatformOnce)
{
    FakePlatform p;
    p.powerOffResult = false; // a refused request changes nothing for the caller
    ForceShutdown(p);
    EXPECT_EQ(p.powerOffRequests, 1);
}

TEST(ForceShutdown, LinuxPlatformRefusesWhileTheGuardIsSet)
{
    ASSERT_NE(std::getenv("TARNWICK_NO_POWEROFF"), nullptr);
    LinuxPlatform p;
    EXPECT_FALSE(p.powerOff());
}
