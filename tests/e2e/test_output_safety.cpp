// SPDX-License-Identifier: GPL-3.0-or-later
// What a run does to files that are already there: the disc being converted is never an output,
// a link planted at a final name is never written through, and one output name takes one run at
// a time. Every file outside the run's own outputs is compared byte for byte before and after.
#include <gtest/gtest.h>

#include <map>

#include "e2e_support.h"
#include "run/output_lock.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("output-safety");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

// Everything under `dir`: a file's bytes, a link's target, a folder as "<folder>".
std::map<std::string, std::string> contents(const fs::path &dir)
{
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (it->is_symlink())
            found[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            found[rel] = "<folder>";
        else
            found[rel] = readFile(it->path());
    }
    return found;
}

// A copy of a generated disc's folder, with a file of the user's own in its VIDEO_TS.
fs::path discCopy(const fs::path &base, const std::string &disc)
{
    fs::path copy = base / "Disc";
    fs::copy(testenv::disc(disc), copy, fs::copy_options::recursive);
    writeFile(copy / "VIDEO_TS" / "my notes.txt", "the user's own file");
    return copy;
}

} // namespace

// "DVD" into the disc it converts (its folder, a link to its VIDEO_TS, the image itself) and any
// output inside its VIDEO_TS folder: refused before any work, with or without --overwrite, and
// nothing changes anywhere.
TEST(OutputSafety, TheDiscBeingConvertedIsNeverAnOutput)
{
    const fs::path base = testenv::freshDir("safety-input");
    const fs::path disc = discCopy(base, "pal169");
    const fs::path iso = base / "PALFILM.iso";
    run("genisoimage", {"-quiet", "-dvd-video", "-V", "PALFILM", "-o", q(iso), q(testenv::disc("pal169"))});
    ASSERT_TRUE(fs::exists(iso));
    const fs::path linked = base / "linked";
    fs::create_directories(linked);
    fs::create_directory_symlink(disc / "VIDEO_TS", linked / "VIDEO_TS");
    struct Case {
        std::string what;
        QStringList args;
    } cases[] = {
        {"DVD from a folder into itself",
         {"convert", "--drive", q(disc), "--type", "DVD", "--output", "mpeg", "--folder", q(disc)}},
        {"DVD from the folder's VIDEO_TS into the folder",
         {"convert", "--drive", q(disc / "VIDEO_TS"), "--type", "DVD", "--folder", q(disc), "--name", "Other"}},
        {"DVD into a folder whose VIDEO_TS is a link to the disc's",
         {"convert", "--drive", q(disc), "--type", "DVD", "--folder", q(linked)}},
        {"DVD image over the image it converts",
         {"convert", "--drive", q(iso), "--type", "DVD", "--output", "image", "--folder", q(base), "--name",
          "PALFILM"}},
        {"VCD into the disc's VIDEO_TS folder",
         {"convert", "--drive", q(disc), "--folder", q(disc / "VIDEO_TS"), "--name", "Film"}},
    };
    const auto before = contents(base);
    for (const auto &c : cases)
        for (bool overwrite : {false, true}) {
            SCOPED_TRACE(c.what + (overwrite ? " --overwrite" : ""));
            QStringList args = c.args;
            if (overwrite)
                args << "--overwrite";
            const auto r = cli(app(), args);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_TRUE(has(r.err, "would replace or lie inside the disc being converted")) << r.err;
            EXPECT_FALSE(has(r.err, "Step 1")) << r.err;
            EXPECT_EQ(contents(base), before);
        }
    fs::remove_all(base);
}

// Links planted at every final name of a run, pointing at files (and a folder) elsewhere: the
// run lists them and stops without --overwrite; with it, it replaces the links. What they point
// at stays byte for byte as it was.
TEST(OutputSafety, ALinkAtAFinalNameIsReplacedNeverWrittenThrough)
{
    struct Case {
        std::string what;
        QStringList args;
        std::vector<std::string> finals;
    } cases[] = {
        {"VCD MPEG", {}, {"Film.mpg"}},
        {"VCD image", {"--output", "image"}, {"Film.mpg", "Film.bin", "Film.cue"}},
        {"DVD image", {"--type", "DVD", "--output", "image"}, {"VIDEO_TS", "Film.iso"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = testenv::freshDir("safety-links");
        const fs::path out = base / "out";
        const fs::path outside = base / "outside";
        fs::create_directories(out);
        fs::create_directories(outside / "folder");
        writeFile(outside / "folder" / "VIDEO_TS.IFO", "a folder elsewhere");
        std::string listed;
        for (const auto &f : c.finals) {
            if (f == "VIDEO_TS") {
                fs::create_directory_symlink(outside / "folder", out / f);
            } else {
                writeFile(outside / f, "the file elsewhere behind " + f);
                fs::create_symlink(outside / f, out / f);
            }
            listed += "\n    " + (out / f).string();
        }
        const auto elsewhere = contents(outside);
        const QStringList args = from("pal169") << "--folder" << q(out) << "--name"
                                                << "Film" << c.args;

        auto r = cli(app(), args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(has(r.err, listed + "\n")) << r.err;
        EXPECT_FALSE(has(r.err, "Step 1")) << r.err;
        EXPECT_EQ(contents(outside), elsewhere);

        r = cli(app(), QStringList(args) << "--overwrite");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(contents(outside), elsewhere);
        for (const auto &f : c.finals) {
            EXPECT_FALSE(fs::is_symlink(out / f)) << f;
            EXPECT_TRUE(fs::exists(out / f)) << f;
        }
        fs::remove_all(base);
    }
}

// While a run holds an output name, a second run of that name into that folder is refused at once
// naming the first; another name into the same folder is not held up. A link planted at the
// lock's name is not followed.
TEST(OutputSafety, OneRunAtATimePerOutputName)
{
    const fs::path base = testenv::freshDir("safety-lock");
    const fs::path out = base / "out";
    fs::create_directories(out);
    std::string error;
    tw::OutputLock first;
    ASSERT_TRUE(first.take(out.string(), "Film", error)) << error;

    auto r = cli(app(), from("pal169") << "--folder" << q(out) << "--name"
                                       << "FILM");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Another run of Tarnwick (process " + std::to_string(::getpid()) +
                               ") is writing \"FILM\" into " + out.string()))
        << r.err;
    EXPECT_FALSE(has(r.err, "Step 1")) << r.err;

    tw::OutputLock other;
    EXPECT_TRUE(other.take(out.string(), "Other", error)) << error;
    other.release();
    first.release();
    EXPECT_TRUE(names(out).empty());

    writeFile(base / "victim", "not a lock");
    fs::create_symlink(base / "victim", out / tw::OutputLockName("Film"));
    EXPECT_FALSE(first.take(out.string(), "Film", error));
    EXPECT_EQ(readFile(base / "victim"), "not a lock");
    fs::remove_all(base);
}

// A user's own rip named "Riped" and files named like a run's work files in the output folder:
// full runs under other names (MPEG, bin/cue) complete and leave them byte for byte as they
// were, two runs of different names into the folder one after the other both complete, and the
// runs' work folders are gone afterwards.
TEST(OutputSafety, FilesNamedLikeTheRunsWorkFilesStay)
{
    const fs::path base = testenv::freshDir("safety-work");
    const fs::path out = base / "out";
    fs::create_directories(out);
    for (const char *f : {"Riped_1.vob", "Riped.d2v", "Riped_1.twk", "CellTimes.txt", "Riped.lst", "riped.wav"})
        writeFile(out / f, std::string("the user's own ") + f);
    const auto before = contents(out);

    auto r = cli(app(), from("pal169") << "--folder" << q(out) << "--name"
                                       << "First");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = cli(app(), from("pal169") << "--folder" << q(out) << "--name"
                                  << "Second"
                                  << "--output"
                                  << "image");
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    auto after = contents(out);
    for (const char *f : {"First.mpg", "Second.mpg", "Second.bin", "Second.cue"}) {
        EXPECT_TRUE(after.count(f)) << f;
        after.erase(f);
    }
    // Nothing else: the user's files as they were, no work folder, no work file.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(has(readFile(out / "Second.cue"), "FILE \"Second.bin\" BINARY")) << readFile(out / "Second.cue");
    fs::remove_all(base);
}
