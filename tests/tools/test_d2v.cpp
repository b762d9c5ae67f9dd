// The .d2v project: exact bytes written, what the reader refuses, and the GOP index against
// the key frames ffprobe finds in the generated discs' VOB files.
#include "common/d2v.h"
#include "support/test_env.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace tw::d2v;

namespace {

Project sample()
{
    Project p;
    p.files = {"/w/riped_1.vob", "/w/riped_2.vob"};
    p.options = {{"ia", "1"}, {"fo", "0"}};
    p.video.mpeg2 = true;
    p.video.width = 720;
    p.video.height = 576;
    p.video.darNum = 16;
    p.video.darDen = 9;
    p.video.rateNum = 25;
    p.video.rateDen = 1;
    p.video.topFieldFirst = true;
    p.video.progressive = false;
    p.video.frames = 27;
    p.gops = {{0, 0, 0, 12, 45000, true}, {0, 34816, 12, 12, 109800, false}, {1, 2048, 24, 3, -1, false}};
    return p;
}

const char *kSampleBytes =
    "Tarnwick-D2V 1\n"
    "Files 2\n"
    "/w/riped_1.vob\n"
    "/w/riped_2.vob\n"
    "Options ia=1 fo=0\n"
    "Video mpeg2 720x576 dar=16:9 rate=25/1 tff=1 progressive=0 frames=27\n"
    "Gops 3\n"
    "0 0 0 12 45000 c\n"
    "0 34816 12 12 109800 o\n"
    "1 2048 24 3 -1 o\n"
    "End\n";

} // namespace

TEST(D2v, WritesTheDocumentedBytesAndReadsThemBack)
{
    auto dir = testenv::freshDir("d2v-write");
    std::string error;
    ASSERT_TRUE(writeProject(dir / "p.d2v", sample(), error)) << error;
    EXPECT_EQ(tooltest::slurp(dir / "p.d2v"), kSampleBytes);

    Project back;
    ASSERT_TRUE(readProject(dir / "P.D2V", back, error)) << error;    // case-blind
    EXPECT_EQ(back.files, sample().files);
    EXPECT_EQ(back.option("fo"), "0");
    EXPECT_EQ(back.video.darNum, 16);
    EXPECT_EQ(back.video.frames, 27);
    ASSERT_EQ(back.gops.size(), 3u);
    EXPECT_EQ(back.gops[1].offset, 34816u);
    EXPECT_FALSE(back.gops[1].closed);
    EXPECT_EQ(back.gops[2].file, 1);
    EXPECT_EQ(back.gopForFrame(0), 0u);
    EXPECT_EQ(back.gopForFrame(23), 1u);
    EXPECT_EQ(back.gopForFrame(24), 2u);
    EXPECT_EQ(back.gopForFrame(999), 2u);
    fs::remove_all(dir);
}

TEST(D2v, ReaderRefusesWhatItCannotRead)
{
    const std::string good = kSampleBytes;
    auto replace = [&](const std::string &from, const std::string &to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case { std::string bytes, message; } cases[] = {
        {"", "empty file"},
        {replace("Tarnwick-D2V 1", "DGIndexProjectFile16"), "not a Tarnwick project"},
        {replace("Tarnwick-D2V 1", "Tarnwick-D2V 2"), "version 2 is not supported"},
        {replace("End\n", ""), "End line is missing"},
        {replace("Gops 3", "Gops 4"), "line 11: bad GOP line"},
        {replace("0 34816 12 12", "0 34816 13 12"), "out of order"},
        {replace("1 2048 24 3", "2 2048 24 3"), "out of range"},
        {replace("frames=27", "frames=28"), "do not add up"},
        {replace("45000 c", "45000 x"), "bad GOP line"},
    };
    auto dir = testenv::freshDir("d2v-bad");
    for (const auto &c : cases) {
        tooltest::spit(dir / "p.d2v", c.bytes);
        Project p;
        std::string error;
        EXPECT_FALSE(readProject(dir / "p.d2v", p, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

namespace {

// Decode-order indices and time stamps of the key pictures, as ffprobe reads them.
std::vector<std::pair<int64_t, int64_t>> ffprobeKeyPackets(const fs::path &vob, const fs::path &scratch, int64_t &count)
{
    std::string csv = tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=pts,flags", "-of", "csv", vob.string()},
                                       scratch);
    std::vector<std::pair<int64_t, int64_t>> keys;
    std::istringstream in(csv);
    count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        // packet,<pts>,<flags>
        auto a = line.find(','), b = line.rfind(',');
        if (line.substr(b + 1).find('K') != std::string::npos)
            keys.emplace_back(count, std::stoll(line.substr(a + 1, b - a - 1)));
    }
    return keys;
}

} // namespace

TEST(D2v, IndexAgreesWithTheKeyFramesFfprobeFinds)
{
    auto dir = testenv::freshDir("d2v-index");
    for (const char *name : {"pal169/VIDEO_TS/VTS_01_1.VOB", "ntsc43/VIDEO_TS/VTS_01_1.VOB"}) {
        const fs::path vob = testenv::discsDir() / name;
        Project p;
        std::string error;
        ASSERT_TRUE(indexVobs({vob.string()}, p, error)) << error;
        int64_t packets = 0;
        auto keys = ffprobeKeyPackets(vob, dir, packets);
        EXPECT_EQ(p.video.frames, packets) << name;
        ASSERT_EQ(p.gops.size(), keys.size()) << name;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(p.gops[i].firstFrame, keys[i].first) << name << " GOP " << i;
            EXPECT_EQ(p.gops[i].pts, keys[i].second) << name << " GOP " << i;   // no leading B pictures here
            EXPECT_EQ(p.gops[i].offset % 2048, 0u);
        }
    }
    fs::remove_all(dir);
}

TEST(D2v, GopsSpanningTwoFilesIndexAsOneStream)
{
    auto dir = testenv::freshDir("d2v-split");
    const fs::path vob = testenv::disc("pal169") / "VIDEO_TS/VTS_01_1.VOB";
    const std::string all = tooltest::slurp(vob);
    const size_t cut = 2048 * 301;                    // somewhere inside a GOP
    tooltest::spit(dir / "a_1.vob", all.substr(0, cut));
    tooltest::spit(dir / "a_2.vob", all.substr(cut));
    Project whole, split;
    std::string error;
    ASSERT_TRUE(indexVobs({vob.string()}, whole, error)) << error;
    ASSERT_TRUE(indexVobs({(dir / "a_1.vob").string(), (dir / "A_2.VOB").string()}, split, error)) << error;
    ASSERT_EQ(whole.gops.size(), split.gops.size());
    EXPECT_EQ(whole.video.frames, split.video.frames);
    bool sawSecond = false;
    for (size_t i = 0; i < whole.gops.size(); ++i) {
        const auto &w = whole.gops[i], &s = split.gops[i];
        EXPECT_EQ(w.firstFrame, s.firstFrame);
        EXPECT_EQ(w.frameCount, s.frameCount);
        EXPECT_EQ(w.offset, s.offset + (s.file == 1 ? cut : 0));
        sawSecond |= s.file == 1;
    }
    EXPECT_TRUE(sawSecond);
    fs::remove_all(dir);
}

TEST(D2v, IndexerRefusesFilesWithoutVideo)
{
    auto dir = testenv::freshDir("d2v-novideo");
    tooltest::spit(dir / "junk.vob", std::string(8192, '\0'));
    Project p;
    std::string error;
    EXPECT_FALSE(indexVobs({(dir / "junk.vob").string()}, p, error));
    EXPECT_NE(error.find("no MPEG video"), std::string::npos) << error;
    EXPECT_FALSE(indexVobs({(dir / "missing.vob").string()}, p, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    fs::remove_all(dir);
}
