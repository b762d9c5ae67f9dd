// SPDX-License-Identifier: GPL-3.0-or-later
// The work-folder cleanup over real folders with names in mixed letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "run/clean_work_folder.h"
#include "run/work_folder_cleanup.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "support/test_job.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

std::set<std::string> namesIn(const fs::path &dir)
{
    std::set<std::string> n;
    for (const auto &e : fs::directory_iterator(dir))
        n.insert(e.path().filename().string());
    return n;
}

void make(const fs::path &dir, const std::vector<std::string> &names)
{
    fs::create_directories(dir);
    for (const auto &n : names)
        std::ofstream(dir / n) << "x";
}

// Runs the cleanup from a current folder of its own (an application folder holding a batch list
// of the old place, which the cleanup never touches) and restores it.
struct CleanFixture {
    fs::path root = testenv::freshDir("clean");
    fs::path work = root / "work";
    fs::path cwd = root / "app";
    FakePlatform p;
    ConversionJob job = testjob::job(work.string());
    CleanFixture()
    {
        fs::create_directories(work);
        make(cwd / "TMPGEnc", {"currentbatch.TBE"});
        make(p.scratchValue, {"currentbatch.TBE"});
    }
    ~CleanFixture() { fs::remove_all(root); }
    void clean()
    {
        const auto before = fs::current_path();
        fs::current_path(cwd);
        CleanWorkFolder(p, job);
        fs::current_path(before);
    }
    bool batchListLeft() const { return fs::exists(fs::path(p.scratchValue) / "currentbatch.TBE"); }
    bool appFolderUntouched() const { return fs::exists(cwd / "TMPGEnc" / "currentbatch.TBE"); }
};

const std::vector<std::string> kIntermediate = {"riped_3.vob", "RIPED.D2V", "Riped.idx",       "Riped.lst",
                                                "riped.WAV",   "riped.ac3", "riped_audio.vob", "Riped.m2v",
                                                "riped.mp2",   "RIPED.IFO", "riped.txt",       "RipedAnything.Txt"};
const std::vector<std::string> kKept = {"Movie_1.vob", "Movie.mpg",     "Riped_1.twk", "CellTimes.txt",
                                        "xriped.vob",  "riped.vob.bak", "Movie.xml",   "Movie.cue"};

} // namespace

TEST(CleanWorkFolder, DiscInputTakesEveryIntermediateFileAndTheBatchList)
{
    CleanFixture f;
    make(f.work, kIntermediate);
    make(f.work, kKept);
    fs::create_directories(f.work / "riped_dir.vob"); // a folder is never deleted
    f.clean();
    std::set<std::string> expected(kKept.begin(), kKept.end());
    expected.insert("riped_dir.vob");
    EXPECT_EQ(namesIn(f.work), expected);
    EXPECT_FALSE(f.batchListLeft());
}

TEST(CleanWorkFolder, FullRunInfoFileKeepsTheInputSet)
{
    CleanFixture f;
    make(f.work, kIntermediate);
    make(f.work, {"riped_1.vob", "Riped.d2v", "Riped_1.twk", "CellTimes.txt"});
    f.job.infoFile = (f.work / "Riped_1.twk").string();
    f.job.folder = "/nonexistent"; // the input folder counts, not the output folder
    f.clean();
    EXPECT_EQ(namesIn(f.work), (std::set<std::string>{"riped_1.vob", "riped_3.vob", "Riped.d2v", "RIPED.D2V",
                                                      "Riped.idx", "riped_audio.vob", "Riped.m2v", "riped.txt",
                                                      "RipedAnything.Txt", "Riped_1.twk", "CellTimes.txt"}));
    EXPECT_FALSE(f.batchListLeft());
}

TEST(CleanWorkFolder, InputSetListChosenByTheInfoFileNameWithoutCase)
{
    const std::pair<const char *, bool> cases[] = {
        {"/r/Riped_1.twk", true},
        {"/r/RIPED_1.TWK", true},
        {"/r/riped_1.twk", true},
        {"/r/Movie_1.twk", false},
        {"/r/riped_12.twk", false},
        {"/r/xriped_1.twk", false},
        {"", false},
    };
    for (const auto &[info, inputSet] : cases) {
        ConversionJob job = testjob::job("/w");
        job.infoFile = info;
        EXPECT_EQ(UsesInputSetList(job), inputSet) << info;
    }
}

TEST(CleanWorkFolder, OtherInfoFileGetsTheFullListInItsOwnFolder)
{
    CleanFixture f;
    const fs::path rips = f.root / "rips";
    make(rips, {"Movie_1.twk", "Movie_1.vob", "Movie_2.vob", "Movie.d2v", "riped_1.vob", "Riped.lst"});
    make(f.work, {"riped_1.vob"});
    f.job.infoFile = (rips / "Movie_1.twk").string();
    f.clean();
    EXPECT_EQ(namesIn(rips), (std::set<std::string>{"Movie_1.twk", "Movie_1.vob", "Movie_2.vob", "Movie.d2v"}));
    EXPECT_EQ(namesIn(f.work), std::set<std::string>{"riped_1.vob"});
}

TEST(CleanWorkFolder, BatchListIsTheRunsOwnNeverOneInTheApplicationFolder)
{
    CleanFixture f;
    f.clean();
    EXPECT_FALSE(f.batchListLeft());
    EXPECT_TRUE(f.appFolderUntouched());
}

TEST(CleanWorkFolder, MissingOutputFolderDeletesNothingThere)
{
    CleanFixture f;
    make(f.root, {"riped_1.vob"});
    f.job.folder = (f.root / "gone").string();
    f.clean();
    EXPECT_TRUE(fs::exists(f.root / "riped_1.vob"));
}

TEST(CleanWorkFolder, PatternListsInOrder)
{
    EXPECT_EQ(FullCleanList(),
              (std::vector<std::string>{"riped*.idx", "riped*.d2v", "riped*.lst", "riped*.wav", "riped*.ac3",
                                        "riped*.vob", "riped*.m2v", "riped*.mp2", "riped*.ifo", "riped*.txt", ""}));
    EXPECT_EQ(InputSetCleanList(),
              (std::vector<std::string>{"riped*.lst", "riped*.wav", "riped*.ac3", "", "riped*.mp2", "riped*.ifo"}));
}
