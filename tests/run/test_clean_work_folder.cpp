// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup of a run's work folder over real folders with names in mixed letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "run/clean_work_folder.h"
#include "run/work_folder_cleanup.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// The names of every entry directly inside dir, files and folders alike, go into a sorted set, so
// the comparison ignores the order of the listing.
std::set<std::string> namesIn(const fs::path &dir)
{
    std::set<std::string> n;
    for (const auto &e : fs::directory_iterator(dir))
        n.insert(e.path().filename().string());
    return n;
}

// Creates dir and its parents, then writes a one-byte file for each name and overwrites any file
// already there.
void make(const fs::path &dir, const std::vector<std::string> &names)
{
    fs::create_directories(dir);
    for (const auto &n : names)
        std::ofstream(dir / n) << "x";
}

// Runs the cleanup from a current folder of its own (an application folder holding a batch list
// of the old place, which the cleanup never touches) and restores it.
struct CleanFixture {
    // The members are set up in the order they are declared, so work, cwd and workFolder all come
    // from this fresh root.
    fs::path root = testenv::freshDir("clean");
    fs::path work = root / "work";
    fs::path cwd = root / "app";
    std::string workFolder = work.string();
    FakePlatform p;
    CleanFixture()
    {
        fs::create_directories(work);
        // The same batch list sits in both places: the one in the scratch folder must go, the one
        // in the application folder must stay.
        make(cwd / "TMPGEnc", {"currentbatch.TBE"});
        make(p.scratchValue, {"currentbatch.TBE"});
    }
    ~CleanFixture() { fs::remove_all(root); }
    void clean()
    {
        // The current folder is moved to the application folder, so a cleanup that searched
        // relative to it would reach the copy that must survive; it is moved back afterwards.
        const auto before = fs::current_path();
        fs::current_path(cwd);
        CleanWorkFolder(p, workFolder);
        fs::current_path(before);
    }
    bool batchListLeft() const { return fs::exists(fs::path(p.scratchValue) / "currentbatch.TBE"); }
    bool appFolderUntouched() const { return fs::exists(cwd / "TMPGEnc" / "currentbatch.TBE"); }
};

// Each name matches one of the FullCleanList patterns only when letter case is ignored, for
// example "RIPED.D2V" with "riped*.d2v".
const std::vector<std::string> kIntermediate = {"riped_3.vob", "RIPED.D2V", "Riped.idx",       "Riped.lst",
                                                "riped.WAV",   "riped.ac3", "riped_audio.vob", "Riped.m2v",
                                                "riped.mp2",   "RIPED.IFO", "riped.txt",       "RipedAnything.Txt"};
// These are near misses: "xriped.vob" does not begin with riped, "riped.vob.bak" and "Riped_1.twk"
// end in an extension the list lacks, and "CellTimes.txt" has no riped prefix.
const std::vector<std::string> kKept = {"Movie_1.vob", "Movie.mpg",     "Riped_1.twk", "CellTimes.txt",
                                        "xriped.vob",  "riped.vob.bak", "Movie.xml",   "Movie.cue"};

} // namespace

TEST(CleanWorkFolder, TakesEveryIntermediateFileAndTheBatchList)
{
    CleanFixture f;
    make(f.work, kIntermediate);
    make(f.work, kKept);
    // The folder's name matches "riped*.vob", yet it must survive.
    fs::create_directories(f.work / "riped_dir.vob"); // a folder is never deleted
    f.clean();
    std::set<std::string> expected(kKept.begin(), kKept.end());
    expected.insert("riped_dir.vob");
    EXPECT_EQ(namesIn(f.work), expected);
    EXPECT_FALSE(f.batchListLeft());
}

TEST(CleanWorkFolder, BatchListIsTheRunsOwnNeverOneInTheApplicationFolder)
{
    CleanFixture f;
    f.clean();
    EXPECT_FALSE(f.batchListLeft());
    EXPECT_TRUE(f.appFolderUntouched());
}

TEST(CleanWorkFolder, MissingWorkFolderDeletesNothingButTheBatchList)
{
    CleanFixture f;
    make(f.root, {"riped_1.vob"});
    // The work folder points at a folder that does not exist, and the matching file beside it, in
    // its parent, must not be touched.
    f.workFolder = (f.root / "gone").string();
    f.clean();
    EXPECT_TRUE(fs::exists(f.root / "riped_1.vob"));
    EXPECT_FALSE(f.batchListLeft());
}

TEST(CleanWorkFolder, PatternListInOrder)
{
    // The exact order is fixed, so reordering the patterns or adding one fails this test.
    EXPECT_EQ(FullCleanList(),
              (std::vector<std::string>{"riped*.idx", "riped*.d2v", "riped*.lst", "riped*.wav", "riped*.ac3",
                                        "riped*.vob", "riped*.m2v", "riped*.mp2", "riped*.ifo", "riped*.txt", ""}));
}
