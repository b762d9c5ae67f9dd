// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: the TARNWICK_DRIVES folders after the mounted optical drives, and their labels.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/linux_platform.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(Drives, FoldersOfTheVariableFollowInOrderWithTrailingSlash)
{
    const auto dir = testenv::freshDir("drives");
    fs::create_directories(dir / "First Disc");
    fs::create_directories(dir / "second");
    ::setenv("TARNWICK_DRIVES", ((dir / "First Disc").string() + "::" + (dir / "second").string() + "/").c_str(), 1);
    // TARNWICK_DRIVES is set only around the construction and the drives() call, then unset. An
    // empty piece between the two separators adds no drive, or it would sit between the two
    // folders, and the trailing '/' on the second folder is not doubled in its root.
    tw::LinuxPlatform p;
    const auto drives = p.drives();
    ::unsetenv("TARNWICK_DRIVES");
    ASSERT_GE(drives.size(), 2u);
    // The folders from the variable come last, after any drives the system itself reports. Every
    // one of those earlier roots must also end in '/'.
    const auto &a = drives[drives.size() - 2], &b = drives.back();
    EXPECT_EQ(a.root, (dir / "First Disc").string() + "/");
    EXPECT_EQ(b.root, (dir / "second").string() + "/");
    EXPECT_TRUE(a.optical);
    EXPECT_TRUE(b.optical);
    for (size_t i = 0; i + 2 < drives.size(); ++i)
        EXPECT_EQ(drives[i].root.back(), '/');

    ::setenv("TARNWICK_DRIVES", ((dir / "First Disc").string()).c_str(), 1);
    // The variable now names only the first folder. A root listed there is labelled with its
    // folder name, and a root not listed gets an empty label.
    EXPECT_EQ(p.volumeLabel(a.root), "First Disc");
    EXPECT_EQ(p.volumeLabel((dir / "elsewhere").string() + "/"), "");
    ::unsetenv("TARNWICK_DRIVES");
    fs::remove_all(dir);
}

} // namespace
