// SPDX-License-Identifier: GPL-3.0-or-later
// The folder, path and settings operations of the Linux platform.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/linux_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tw::LinuxPlatform;

TEST(ShortPath, ExistingPathsComeBackAsTheyAre)
{
    auto dir = testenv::freshDir("shortpath");
    fs::create_directories(dir / "A Long Folder Name");
    std::ofstream(dir / "A Long Folder Name" / "clip one.mpeg") << "x";
    LinuxPlatform p;
    struct {
        std::string in, out;
    } cases[] = {
        {dir.string(), dir.string()},
        {dir.string() + "/", dir.string() + "/"}, // trailing separator stays
        {(dir / "A Long Folder Name").string() + "/", (dir / "A Long Folder Name").string() + "/"},
        {(dir / "A Long Folder Name" / "clip one.mpeg").string(),
         (dir / "A Long Folder Name" / "clip one.mpeg").string()},
        {(dir / "missing").string(), ""}, // missing path
        {(dir / "missing").string() + "/", ""},
        {"", ""},
    };
    // Every existing path, with or without a trailing '/', comes back unchanged. A missing path or
    // empty input gives an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(p.shortPath(c.in), c.out) << c.in;
    fs::remove_all(dir);
}

TEST(Folders, ScratchIsPrivateAndGoesAway)
{
    // The path is kept outside the block so it can be checked after the platform is destroyed,
    // which must remove the folder even with a file left inside.
    std::string scratch;
    {
        LinuxPlatform p;
        scratch = p.scratchFolder();
        ASSERT_FALSE(scratch.empty());
        EXPECT_EQ(p.scratchFolder(), scratch); // one per process
        struct stat st {};
        ASSERT_EQ(::stat(scratch.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ofstream(fs::path(scratch) / "temp.txt") << "x";
    }
    EXPECT_FALSE(fs::exists(scratch));
}

TEST(Folders, AppFolderIsTheProgramsFolder)
{
    LinuxPlatform p;
    // The folder is the one holding the running executable, as /proc/self/exe resolves it, and it
    // carries no trailing '/'.
    EXPECT_EQ(fs::path(p.appFolder()), fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_NE(p.appFolder().back(), '/');
    EXPECT_FALSE(p.installFolder().empty());
}

TEST(Settings, StoredByApplicationSectionAndKey)
{
    // Test mode makes QStandardPaths use separate test locations, so these writes leave the user's
    // own settings alone.
    QStandardPaths::setTestModeEnabled(true);
    LinuxPlatform p;
    // The stored value keeps its leading and trailing blanks, and the same key under two sections
    // holds two separate values.
    p.saveSetting("TarnwickTest", "LastUsedSettings", "EncodeingType", " XVCD ");
    p.saveSetting("TarnwickTest", "Other", "EncodeingType", "SVCD");
    EXPECT_EQ(p.getSetting("TarnwickTest", "LastUsedSettings", "EncodeingType", "VCD"), " XVCD ");
    EXPECT_EQ(p.getSetting("TarnwickTest", "Other", "EncodeingType", "VCD"), "SVCD");
    EXPECT_EQ(p.getSetting("TarnwickTest", "LastUsedSettings", "Missing", "fallback"), "fallback");
    // Both keys are written back as empty at the end, so a later run reads them in that state.
    p.saveSetting("TarnwickTest", "LastUsedSettings", "EncodeingType", "");
    p.saveSetting("TarnwickTest", "Other", "EncodeingType", "");
}
