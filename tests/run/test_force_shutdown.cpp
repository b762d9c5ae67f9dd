// Power-off: the run asks the platform once; the Linux platform refuses while
// TARNWICK_NO_POWEROFF is set (the tests always run with it set).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fake_platform.h"
#include "platform/linux_platform.h"
#include "run/force_shutdown.h"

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
