// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli convert under conditions a new user meets: names and folders beyond ASCII, the
// longest name the file-name check lets through, and a TMPDIR that is missing or not writable.
#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("hostile");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

} // namespace

// vcdxbuild cannot open a description's source path beyond ASCII: the images are still made, and
// the links that carry the names to it are gone afterwards.
TEST(HostileConditions, NamesAndFoldersBeyondAsciiGiveImages)
{
    const fs::path base = testenv::freshDir("hostile-utf8");
    const fs::path out = base / "Vidéos à graver";
    fs::create_directories(out);
    struct Case {
        std::string name;
        QStringList extra;
        std::vector<std::string> images; // cue files, each with the chapters' entry points
        std::vector<int> entries;
    } cases[] = {
        {"Amélie", {}, {"Amélie.cue"}, {4}},
        {"Трон — 東京",
         {"--type", "XVCD", "--cd-amount", "2"},
         {"Трон — 東京_Disc_1.cue", "Трон — 東京_Disc_2.cue"},
         {2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = cli(app(), from("pal169") << c.extra << "--output"
                                                 << "image"
                                                 << "--folder" << q(out) << "--name" << QString::fromStdString(c.name));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "Process Complete")) << r.out;
        for (size_t i = 0; i < c.images.size(); ++i) {
            EXPECT_EQ(entryCount(out / c.images[i]), c.entries[i]) << c.images[i];
            fs::path bin = out / c.images[i];
            bin.replace_extension(".bin");
            EXPECT_TRUE(fs::exists(bin)) << bin;
        }
        for (const auto &n : names(out))
            EXPECT_EQ(n.rfind(".tarnwick-vcd-", 0), std::string::npos) << n;
    }
    fs::remove_all(base);
}

// The file-name check lets through the longest name whose every derived file name fits (238
// bytes: the encoder's temporary name adds 17), and refuses one byte more before anything runs.
TEST(HostileConditions, LongestNameGivesImagesAndOneByteMoreIsRefused)
{
    const fs::path out = testenv::freshDir("hostile-long");
    const std::string name(238, 'L');
    auto r = cli(app(), from("pal169") << "--type"
                                       << "XVCD"
                                       << "--cd-amount"
                                       << "2"
                                       << "--output"
                                       << "image"
                                       << "--folder" << q(out) << "--name" << QString::fromStdString(name));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(entryCount(out / (name + "_Disc_1.cue")), 2);
    EXPECT_EQ(entryCount(out / (name + "_Disc_2.cue")), 3);
    fs::remove_all(out);
    fs::create_directories(out);

    r = cli(app(), from("pal169") << "--output"
                                  << "image"
                                  << "--folder" << q(out) << "--name" << QString::fromStdString(name + "L"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "may have at most 238 bytes")) << r.err;
    EXPECT_FALSE(has(r.out, "Step 1")) << r.out;
    EXPECT_TRUE(names(out).empty());
    fs::remove_all(out);
}

// The scratch folder: TMPDIR missing or not writable falls back on the runtime or cache folder;
// with no usable place the run stops at once naming the places, and nothing is written to "/".
TEST(HostileConditions, ScratchFolderFallsBackOrStopsNamingThePlaces)
{
    const fs::path base = testenv::freshDir("hostile-tmpdir");
    const fs::path runtime = base / "runtime", cache = base / "cache";
    fs::create_directories(runtime);
    struct Case {
        std::string what;
        std::vector<std::pair<QString, QString>> env;
        QStringList unset;
        std::string message; // empty: the rip is made
    } cases[] = {
        {"missing TMPDIR", {{"TMPDIR", q(base / "gone")}, {"XDG_RUNTIME_DIR", q(runtime)}}, {}, ""},
        {"TMPDIR where nothing can be made", {{"TMPDIR", "/proc"}, {"XDG_RUNTIME_DIR", q(runtime)}}, {}, ""},
        {"only the cache folder", {{"TMPDIR", "/proc"}, {"XDG_CACHE_HOME", q(cache)}}, {"XDG_RUNTIME_DIR"}, ""},
        {"no usable place",
         {{"TMPDIR", "/proc"}, {"HOME", "/proc"}},
         {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"},
         "Tarnwick cannot make its scratch folder. Tried /proc (TMPDIR): "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = base / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const auto r = cli(app(),
                           from("pal169") << "--output"
                                          << "rip"
                                          << "--folder" << q(out) << "--name"
                                          << "R",
                           {}, c.env, c.unset);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(fs::exists(out / "R_1.vob"));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(has(r.err, c.message)) << r.err;
            EXPECT_TRUE(has(r.err, "Set TMPDIR to a folder you can write to.")) << r.err;
            EXPECT_TRUE(names(out).empty());
        }
        EXPECT_FALSE(fs::exists("/temp01.txt"));
        EXPECT_FALSE(fs::exists("/vob.lst"));
    }
    // The scratch folders made in the runtime and cache folders are removed at the end.
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_TRUE(!fs::exists(cache / "tarnwick") || fs::is_empty(cache / "tarnwick"));
    fs::remove_all(base);
}

// Links planted in the output folder at the fixed temporary names the tools and the run once
// wrote through, pointing at a user's files elsewhere: an ordinary image run completes, the
// files elsewhere keep their bytes, and the outputs are plain files of their own.
TEST(HostileConditions, LinksAtTheOldTemporaryNamesAreNeverWrittenThrough)
{
    const fs::path base = testenv::freshDir("hostile-part-links");
    const fs::path out = base / "out", elsewhere = base / "elsewhere";
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    const std::vector<std::string> planted = {"film.mpg.part",    "film.bin.part",  "film.cue.part",
                                              "riped_1.vob.part", "Riped.m2v.part", "CellTimes.tmp.part"};
    for (const auto &n : planted) {
        writeFile(elsewhere / n, "the user's " + n);
        fs::create_symlink(elsewhere / n, out / n);
    }
    const auto r = cli(app(), from("pal169") << "--output"
                                             << "image"
                                             << "--folder" << q(out) << "--name"
                                             << "film");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const auto &n : planted)
        EXPECT_EQ(readFile(elsewhere / n), "the user's " + n) << n;
    for (const char *n : {"film.mpg", "film.bin", "film.cue"}) {
        EXPECT_EQ(fs::symlink_status(out / n).type(), fs::file_type::regular) << n;
        EXPECT_GT(fs::file_size(out / n), 0U) << n;
    }
    EXPECT_EQ(entryCount(out / "film.cue"), 4);
    fs::remove_all(base);
}
