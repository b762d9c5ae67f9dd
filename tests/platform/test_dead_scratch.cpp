// SPDX-License-Identifier: GPL-3.0-or-later
// The scratch folders of runs whose process is gone are removed by the next start: only folders of
// the current user whose owner surely no longer runs, never through a link, and with them the
// private folders such a run had made elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/scratch_folder.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// The id of a process that has ended (started and reaped here).
pid_t deadPid()
{
    const pid_t p = ::fork();
    if (p == 0)
        ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

// Makes a scratch folder with TMPDIR set to `place` (restored afterwards).
std::string makeIn(const fs::path &place, const std::string &prefix, std::string &error)
{
    const char *was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    ::setenv("TMPDIR", place.c_str(), 1);
    std::string made = tw::MakeScratchFolder(prefix, error);
    if (was)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    return made;
}

} // namespace

TEST(DeadScratch, MadeFolderRecordsItsOwner)
{
    const fs::path place = testenv::freshDir("scratch-owner");
    std::string error;
    const std::string made = makeIn(place, "tarnwick-", error);
    ASSERT_FALSE(made.empty()) << error;
    const std::string record = slurp(fs::path(made) / tw::kScratchOwnerFile);
    EXPECT_EQ(record.rfind(std::to_string(::getpid()) + " ", 0), 0u) << record;
    // This process runs: its folder stays.
    EXPECT_TRUE(tw::RemoveDeadScratchFolders(place.string(), "tarnwick-").empty());
    EXPECT_TRUE(fs::is_directory(made));
    fs::remove_all(place);
}

TEST(DeadScratch, OnlyFoldersOfOwnersSurelyGoneAreRemovedAndNoLinkIsFollowed)
{
    const fs::path place = testenv::freshDir("scratch-dead");
    const fs::path elsewhere = testenv::freshDir("scratch-dead-elsewhere");
    write(elsewhere / "keep.txt", "the user's");

    // This process's own record, from which the others are made.
    std::string error;
    const fs::path own = makeIn(elsewhere, "tarnwick-own-", error);
    ASSERT_FALSE(own.empty()) << error;
    const std::string live = slurp(own / tw::kScratchOwnerFile);
    fs::remove_all(own);
    std::istringstream in(live);
    std::string pid, start, boot, space;
    in >> pid >> start >> boot >> space;
    ASSERT_FALSE(space.empty()) << live;

    struct Case {
        std::string name, record; // no record file when "-"
        bool removed;
    } cases[] = {
        {"tarnwick-live01", live, false},
        {"tarnwick-dead01", std::to_string(deadPid()) + " " + start + " " + boot + " " + space + "\n", true},
        {"tarnwick-reuse1", pid + " 1 " + boot + " " + space + "\n", true}, // another start time
        {"tarnwick-boot01", pid + " " + start + " 00000000-old-boot " + space + "\n", true},
        {"tarnwick-ns0001", std::to_string(deadPid()) + " 1 " + boot + " pid:[1]\n", false}, // cannot be looked up
        {"tarnwick-fresh1", "-", false},                                                     // being made
        {"tarnwick-stale1", "-", true},                                                      // a day old, no record
        {"tarnwick-broke1", "garbage", true},
        {"other-dead0001", std::to_string(deadPid()) + " " + start + " " + boot + " " + space + "\n", false},
        {"tarnwick-toolong", std::to_string(deadPid()) + " " + start + " " + boot + " " + space + "\n", false},
    };
    for (const auto &c : cases) {
        fs::create_directory(place / c.name);
        write(place / c.name / "temp01.txt", "scratch");
        if (c.record != "-")
            write(place / c.name / tw::kScratchOwnerFile, c.record);
    }
    const timeval old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimes((place / "tarnwick-stale1").c_str(), old), 0);
    // A dead run's folder holding a link to a folder elsewhere: the link goes, not what it points to.
    fs::create_directory_symlink(elsewhere, place / "tarnwick-dead01" / "link");
    // A link named like a scratch folder, to a folder with a dead record: not followed.
    fs::create_directory(elsewhere / "target");
    write(elsewhere / "target" / tw::kScratchOwnerFile, cases[1].record);
    fs::create_directory_symlink(elsewhere / "target", place / "tarnwick-link01");
    // Another user's folder with a dead record (only root can make one here).
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::create_directory(place / "tarnwick-other1");
        write(place / "tarnwick-other1" / tw::kScratchOwnerFile, cases[1].record);
        ASSERT_EQ(::chown((place / "tarnwick-other1").c_str(), 65534, 65534), 0);
    }

    const auto removed = tw::RemoveDeadScratchFolders(place.string(), "tarnwick-");
    for (const auto &c : cases) {
        EXPECT_EQ(!fs::exists(place / c.name), c.removed) << c.name;
        EXPECT_EQ(std::count(removed.begin(), removed.end(), (place / c.name).string()), c.removed ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink(place / "tarnwick-link01"));
    EXPECT_TRUE(fs::exists(elsewhere / "target" / tw::kScratchOwnerFile));
    EXPECT_EQ(slurp(elsewhere / "keep.txt"), "the user's");
    if (root) {
        EXPECT_TRUE(fs::exists(place / "tarnwick-other1"));
    }
    fs::remove_all(place);
    fs::remove_all(elsewhere);
}

// A dead run's folders in the output folder go with its scratch folder, each only while it is the
// very folder that was noted.
TEST(DeadScratch, TheFoldersADeadRunNotedGoWithIt)
{
    const fs::path place = testenv::freshDir("scratch-noted");
    const fs::path output = testenv::freshDir("scratch-noted-output");
    const fs::path scratch = place / "tarnwick-dead02";
    fs::create_directory(scratch);
    write(scratch / tw::kScratchOwnerFile, std::to_string(deadPid()) + " 1 2 3\n");

    fs::create_directories(output / ".F.bin.AAAAAAAAAAAA.part" / "sub");
    write(output / ".F.bin.AAAAAAAAAAAA.part" / "F.bin", "half an image");
    write(output / ".F.bin.AAAAAAAAAAAA.part" / "sub" / "x", "x");
    fs::create_directory_symlink(output / "mine", output / ".F.bin.AAAAAAAAAAAA.part" / "link");
    fs::create_directory(output / "mine");
    write(output / "mine" / "film.mpg", "the user's film");
    EXPECT_TRUE(tw::RememberRunFolder(scratch.string(), (output / ".F.bin.AAAAAAAAAAAA.part").string()));
    // A noted folder replaced by another one of the same name: that one stays.
    fs::create_directory(output / ".G.bin.BBBBBBBBBBBB.part");
    EXPECT_TRUE(tw::RememberRunFolder(scratch.string(), (output / ".G.bin.BBBBBBBBBBBB.part").string()));
    fs::rename(output / ".G.bin.BBBBBBBBBBBB.part", output / "moved"); // (it keeps its inode)
    fs::create_directory(output / ".G.bin.BBBBBBBBBBBB.part");
    write(output / ".G.bin.BBBBBBBBBBBB.part" / "yours", "someone else's");
    // A noted folder replaced by a link: not followed.
    fs::create_directory(output / ".H.bin.CCCCCCCCCCCC.part");
    EXPECT_TRUE(tw::RememberRunFolder(scratch.string(), (output / ".H.bin.CCCCCCCCCCCC.part").string()));
    fs::rename(output / ".H.bin.CCCCCCCCCCCC.part", output / "moved" / "H");
    fs::create_directory_symlink(output / "mine", output / ".H.bin.CCCCCCCCCCCC.part");
    EXPECT_FALSE(tw::RememberRunFolder(scratch.string(), (output / "missing").string()));

    tw::RemoveDeadScratchFolders(place.string(), "tarnwick-");
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_FALSE(fs::exists(output / ".F.bin.AAAAAAAAAAAA.part"));
    EXPECT_EQ(slurp(output / ".G.bin.BBBBBBBBBBBB.part" / "yours"), "someone else's");
    EXPECT_TRUE(fs::is_symlink(output / ".H.bin.CCCCCCCCCCCC.part"));
    EXPECT_EQ(slurp(output / "mine" / "film.mpg"), "the user's film");
    EXPECT_TRUE(fs::is_directory(output / "moved" / "H"));
    fs::remove_all(place);
    fs::remove_all(output);
}
