// SPDX-License-Identifier: GPL-3.0-or-later
// A DVD-Video inside an ISO image (made with genisoimage -dvd-video from a generated disc) is read
// in place through paths that go on inside the image: the listing, vStrip's description and rip
// and ChapterXtractor give what they give for the disc's folder, byte for byte.
#include "common/disc_image.h"
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using tooltest::readAll;
using tooltest::run;

namespace {

// One image per disc for the whole test program, made at first use.
fs::path imageOf(const std::string &disc)
{
    static const fs::path dir = testenv::freshDir("disc-image");
    fs::path iso = dir / (disc + ".iso");
    if (!fs::exists(iso)) {
        auto r = run({"/usr/bin/genisoimage", "-quiet", "-dvd-video", "-V", "IMG_" + disc, "-o", iso.string(),
                      testenv::disc(disc).string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return iso;
}

std::string app(const std::string &tool)
{
    return (testenv::appDir() / tool).string();
}

struct Place {
    std::string disc;
    int vts;
};
const Place kPlaces[] = {{"pal169", 1}, {"ntsc43", 2}};

std::string name(const char *fmt, int vts)
{
    char n[32];
    std::snprintf(n, sizeof n, fmt, vts);
    return n;
}

// The folder's path and the same file's path inside the image (in lower case: names inside an
// image are found without regard to case, as on the disc's own file system).
std::pair<std::string, std::string> both(const std::string &disc, const std::string &file)
{
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    return {(testenv::disc(disc) / "VIDEO_TS" / file).string(), (imageOf(disc) / "video_ts" / lower).string()};
}

} // namespace

TEST(DiscImage, ListsTheDiscsNamesAndFindsItsFiles)
{
    for (const auto &p : kPlaces) {
        const fs::path iso = imageOf(p.disc);
        EXPECT_EQ(tw::listDiscFolder(iso.string() + "/"), std::vector<std::string>{"VIDEO_TS"});
        std::vector<std::string> inFolder;
        for (const auto &e : fs::directory_iterator(testenv::disc(p.disc) / "VIDEO_TS"))
            inFolder.push_back(e.path().filename().string());
        auto inImage = tw::listDiscFolder((iso / "VIDEO_TS").string());
        std::sort(inFolder.begin(), inFolder.end());
        std::sort(inImage.begin(), inImage.end());
        EXPECT_EQ(inImage, inFolder) << p.disc;

        tw::DiscFile f;
        const auto [plain, inside] = both(p.disc, name("VTS_%02d_1.VOB", p.vts));
        ASSERT_TRUE(tw::findDiscFile(inside, f)) << inside;
        EXPECT_EQ(f.host, iso.string());
        EXPECT_EQ(f.size, fs::file_size(plain));
        EXPECT_EQ(f.offset % 2048, 0u);
        EXPECT_FALSE(tw::findDiscFile((iso / "VIDEO_TS/VTS_09_1.VOB").string(), f));
        EXPECT_EQ(tw::imageVolumeId(iso.string()), "IMG_" + p.disc);
    }
    // A plain file that is no image holds no disc.
    tw::ImagePath ip;
    EXPECT_FALSE(tw::splitImagePath((testenv::disc("pal169") / "VIDEO_TS/VIDEO_TS.IFO/x").string(), ip));
    EXPECT_TRUE(tw::splitImagePath(imageOf("pal169").string() + "/", ip));
    EXPECT_EQ(ip.inner, "");
}

TEST(DiscImage, TheDiscAPathNames)
{
    const std::string iso = imageOf("pal169").string();
    const std::string folder = testenv::disc("pal169").string();
    const std::pair<std::string, std::string> cases[] = {
        {iso, iso + "/"},
        {iso + "/", iso + "/"},
        {iso + "/VIDEO_TS/VIDEO_TS.IFO", iso + "/"},
        {folder, folder + "/"},
        {folder + "/", folder + "/"},
        {folder + "/VIDEO_TS", folder + "/"},
        {folder + "/video_ts/", folder + "/"},
        {folder + "/VIDEO_TS/VIDEO_TS.IFO", folder + "/"},
        {folder + "/video_ts/video_ts.ifo", folder + "/"},
        {testenv::discsDir().string(), ""},        // a folder without VIDEO_TS
        {folder + "/VIDEO_TS/VIDEO_TS.IFO/x", ""}, // a plain file is no image
        {"/no/such/Film.iso", ""},
        {"", ""},
    };
    for (const auto &[path, root] : cases)
        EXPECT_EQ(tw::discRootOf(path), root) << path;
}

TEST(DiscImage, ToolsReadTheImageAsTheFolder)
{
    for (const auto &p : kPlaces) {
        const auto [ifo, ifoInImage] = both(p.disc, name("VTS_%02d_0.IFO", p.vts));
        // vStrip's chain listing and description
        auto folder = run({app("vStrip"), ifo, "-i" + ifo, "-p1"});
        auto image = run({app("vStrip"), ifoInImage, "-i" + ifoInImage, "-p1"});
        EXPECT_EQ(image.exitCode, 0) << image.err;
        // Everything after the first line, which names the IFO as given.
        const auto body = [](const std::string &out) { return out.substr(out.find('\n') + 1); };
        EXPECT_EQ(body(image.out), body(folder.out)) << p.disc;
        EXPECT_NE(body(image.out).find("Program Chain(s):"), std::string::npos);

        // ChapterXtractor
        const fs::path dir = testenv::freshDir("disc-image-tools");
        auto c1 = run({app("ChapterXtractor/ChapterXtractor"), ifo, (dir / "a.txt").string(), "-p1", "-t2"});
        auto c2 = run({app("ChapterXtractor/ChapterXtractor"), ifoInImage, (dir / "b.txt").string(), "-p1", "-t2"});
        EXPECT_EQ(c2.exitCode, 0) << c2.err;
        EXPECT_EQ(readAll(dir / "b.txt"), readAll(dir / "a.txt"));

        // The rip, from a source list naming the VOB files inside the image
        const auto [vob, vobInImage] = both(p.disc, name("VTS_%02d_1.VOB", p.vts));
        std::ofstream(dir / "folder.lst", std::ios::binary) << vob << "\r\n";
        std::ofstream(dir / "image.lst", std::ios::binary) << vobInImage << "\r\n";
        for (const char *from : {"folder", "image"}) {
            const std::string src = std::string(from) == "folder" ? ifo : ifoInImage;
            fs::create_directories(dir / from);
            auto r = run({app("vStrip"), "@" + (dir / (std::string(from) + ".lst")).string(), "-i" + src,
                          "-o" + (dir / from / "riped.vob").string(), "-$1024", "-2!p1", "0xE0"},
                         {"TARNWICK_SCRATCH=" + dir.string()});
            EXPECT_EQ(r.exitCode, 0) << from << ": " << r.err;
        }
        EXPECT_GT(fs::file_size(dir / "image/riped_1.vob"), 100000u);
        EXPECT_TRUE(readAll(dir / "image/riped_1.vob") == readAll(dir / "folder/riped_1.vob")) << p.disc;
        fs::remove_all(dir);
    }
}
