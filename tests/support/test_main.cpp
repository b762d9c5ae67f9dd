// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of every test program: a Qt application object (timers, event loops, widgets)
// and a guard that refuses to run without the power-off lock.
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Listing the tests (CTest's discovery at build time) needs neither a display nor the lock.
    // Look before InitGoogleTest, which removes the flags it knows from argv.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    // CI runs as root: a test that reached the real power-off would switch the machine off.
    if (!std::getenv("TARNWICK_NO_POWEROFF")) {
        std::fprintf(stderr, "TARNWICK_NO_POWEROFF is not set: refusing to run tests\n");
        return 1;
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
