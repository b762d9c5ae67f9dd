// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Two files and three GOPs of 12, 12 and 3 pictures, 27 in all. Each GOP's fields are, in
    // order, file index, byte offset, first frame, frame count, time stamp, closed, and one flag
    // character per picture, as the reads in the tests below show.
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
    p.video.codedRateNum = 25;
    p.video.codedRateDen = 1;
    p.video.progressiveFrames = 24;
    p.gops = {{0, 0, 0, 12, 45000, true, "222222222222"},
              {0, 34816, 12, 12, 109800, false, "222222222222"},
              {1, 2048, 24, 3, -1, false, "222"}};
    // This code never sets frames, pictures, fields, serve or film, yet the written bytes show 27,
    // 27, 54, display and 0. Field operation 0 derives them here from the GOPs, so this call must
    // come after gops is filled.
    applyFieldOperation(p, 0);
    return p;
}

// Closed GOPs are written as c and open ones as o. The last GOP's -1 time stamp is written
// unchanged.
const char *kSampleBytes =
    "Tarnwick-D2V 2\n"
    "Files 2\n"
    "/w/riped_1.vob\n"
    "/w/riped_2.vob\n"
    "Options ia=1 fo=0\n"
    "Video mpeg2 720x576 dar=16:9 rate=25/1 tff=1 progressive=0 frames=27 serve=display coded=25/1 pictures=27 "
    "fields=54 film=0 progframes=24\n"
    "Gops 3\n"
    "0 0 0 12 45000 c 222222222222\n"
    "0 34816 12 12 109800 o 222222222222\n"
    "1 2048 24 3 -1 o 222\n"
    "End\n";

// The same project as the first version of the format wrote it (no flags): still read.
const char *kVersion1Bytes = "Tarnwick-D2V 1\n"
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
    ASSERT_TRUE(readProject(dir / "P.D2V", back, error)) << error; // case-blind
    EXPECT_EQ(back.files, sample().files);
    EXPECT_EQ(back.option("fo"), "0");
    EXPECT_EQ(back.video.darNum, 16);
    EXPECT_EQ(back.video.frames, 27);
    EXPECT_EQ(back.video.progressiveFrames, 24);
    ASSERT_EQ(back.gops.size(), 3u);
    EXPECT_EQ(back.gops[1].offset, 34816u);
    EXPECT_FALSE(back.gops[1].closed);
    EXPECT_EQ(back.gops[2].file, 1);
    // GOP 1 covers frames 12 to 23, so 23 maps to it and 24 to GOP 2. Frame 999 lies past the end
    // and maps to the last GOP instead of failing.
    EXPECT_EQ(back.gopForFrame(0), 0u);
    EXPECT_EQ(back.gopForFrame(23), 1u);
    EXPECT_EQ(back.gopForFrame(24), 2u);
    EXPECT_EQ(back.gopForFrame(999), 2u);
    fs::remove_all(dir);
}

TEST(D2v, ReadsTheFirstVersionAsCodedPictures)
{
    auto dir = testenv::freshDir("d2v-v1");
    tooltest::spit(dir / "p.d2v", kVersion1Bytes);
    Project p;
    std::string error;
    ASSERT_TRUE(readProject(dir / "p.d2v", p, error)) << error;
    // Version 1 has no serve key and no flags, so its pictures are served one to one as coded and
    // pictures equals frames.
    EXPECT_EQ(p.video.serve, Serve::Coded);
    EXPECT_EQ(p.video.frames, 27);
    EXPECT_EQ(p.video.pictures, 27);
    EXPECT_EQ(p.video.rateNum, 25);
    EXPECT_EQ(p.gops[2].firstFrame, 24);
    EXPECT_EQ(p.servedFrames().size(), 27u);
    // Written again, it is the current version.
    ASSERT_TRUE(writeProject(dir / "q.d2v", p, error)) << error;
    Project q;
    ASSERT_TRUE(readProject(dir / "q.d2v", q, error)) << error;
    // The rewritten version-2 file must pass the reader's checks that flags and totals add up,
    // still giving 27 frames.
    EXPECT_EQ(q.video.frames, 27);
    fs::remove_all(dir);
}

namespace {

// A one-GOP NTSC project with the given flags, served with field operation fo.
Project flagged(const std::string &flags, int fo)
{
    // Sets the NTSC coded rate 30000/1001 and one closed GOP whose picture count is the flag
    // string's length and whose time stamp is -1. The field operation then sets serve, rate,
    // frames and film percentage.
    Project p;
    p.files = {"/w/a.vob"};
    p.video.codedRateNum = 30000;
    p.video.codedRateDen = 1001;
    p.gops = {{0, 0, 0, int(flags.size()), -1, true, flags}};
    applyFieldOperation(p, fo);
    return p;
}

std::string describe(const std::vector<ServedFrame> &frames)
{
    // A frame whose two fields come from one picture prints as that picture's index; a mixed frame
    // prints as top/bottom, for example 0/1.
    std::string s;
    for (const auto &f : frames) {
        if (!s.empty())
            s += ' ';
        s += f.top == f.bottom ? std::to_string(f.top) : std::to_string(f.top) + "/" + std::to_string(f.bottom);
    }
    return s;
}

} // namespace

TEST(D2v, ServesFramesAsTheFieldOperationAsks)
{
    // frames: the picture shown; t/b when the top field comes from picture t and the bottom from b.
    struct Case {
        std::string flags;
        int fo;
        Serve serve;
        int rate;
        int film;
        std::string frames;
    } cases[] = {
        // 3:2 film, top field first: A(3) B(2) C(3) D(2) -> AA AB BC CC DD as a player shows it
        {"30123012", 0, Serve::Display, 30000, 100, "0 0/1 1/2 2 3 4 4/5 5/6 6 7"},
        {"30123012", 1, Serve::Film, 24000, 100, "0 1 2 3 4 5 6 7"},
        {"30123012", 2, Serve::Coded, 30000, 100, "0 1 2 3 4 5 6 7"},
        // the other phase of the cycle
        {"23012301", 1, Serve::Film, 24000, 100, "0 1 2 3 4 5 6 7"},
        {"23012301", 0, Serve::Display, 30000, 100, "0 1 1/2 2/3 3 4 5 5/6 6/7 7"},
        // video: nothing to undo; force film is not applied
        {"22222222", 1, Serve::Display, 30000, 0, "0 1 2 3 4 5 6 7"},
        {"00000000", 0, Serve::Display, 30000, 0, "0 1 2 3 4 5 6 7"},
        // hybrid, more film than video: video sections lose one frame in five
        {"3012301222222222223012", 1, Serve::Film, 24000, 64, "0 1 2 3 4 5 6 7 8 9 11 12 13 14 16 17 18 19 20 21"},
        // more video than film: served as it displays
        {"301222222222222222", 1, Serve::Display, 30000, 26, "0 0/1 1/2 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"},
    };
    // In the first case, eight pictures display as ten frames, four of them mixed from neighbours.
    // fo=1 undoes this to eight film frames at 24000, and fo=2 keeps the eight coded pictures at
    // 30000. The hybrid case serves 22 pictures as 20 frames, dropping pictures 10 and 15.
    for (const auto &c : cases) {
        Project p = flagged(c.flags, c.fo);
        EXPECT_EQ(p.video.serve, c.serve) << c.flags << " fo=" << c.fo;
        EXPECT_EQ(p.video.rateNum, c.rate) << c.flags << " fo=" << c.fo;
        EXPECT_EQ(p.video.filmPercent, c.film) << c.flags;
        const auto frames = p.servedFrames();
        // The header's frame total must equal the number of frames actually served.
        EXPECT_EQ(int64_t(frames.size()), p.video.frames) << c.flags << " fo=" << c.fo;
        EXPECT_EQ(describe(frames), c.frames) << c.flags << " fo=" << c.fo;
        // Served time = displayed time (within one frame), except for raw coded pictures.
        if (c.serve == Serve::Coded)
            continue;
        // Each field shows for 1001/60000 s, so ten display frames or eight film frames must cover
        // the fields' time to within one served frame. Coded serving is skipped because eight
        // pictures at 30000 fall two frames short of that time.
        const double served = double(p.video.frames) * p.video.rateDen / p.video.rateNum;
        const double shown = double(p.video.fields) * 1001 / 60000;
        EXPECT_NEAR(served, shown, 1.001 * p.video.rateDen / p.video.rateNum) << c.flags << " fo=" << c.fo;
    }
}

TEST(D2v, ProgressiveFramesAreServedWholeUnlessFieldsAreWoven)
{
    struct Case {
        std::string flags;
        int fo;
        bool progressiveSequence;
        int64_t progressiveFrames;
        bool whole;
    } cases[] = {
        {"22222222", 0, false, 8, true},  // progressive frames of an interlaced sequence
        {"22222222", 0, false, 7, false}, // one interlaced picture
        {"22222222", 0, true, 0, true},   // a progressive sequence
        {"30123012", 0, false, 8, false}, // repeated fields woven into the next frame
        {"30123012", 1, false, 8, true},  // film served picture for picture
        {"30123012", 2, false, 8, true},
    };
    for (const auto &c : cases) {
        Project p = flagged(c.flags, c.fo);
        // Both progressive inputs are set by hand after flagged(). Serving whole frames needs a
        // progressive sequence or all 8 of 8 pictures progressive; 7 of 8 is not enough. With fo=0
        // and repeated fields the answer is false even with all 8, because those fields are woven.
        p.video.progressive = c.progressiveSequence;
        p.video.progressiveFrames = c.progressiveFrames;
        EXPECT_EQ(servesProgressiveFrames(p.video), c.whole) << c.flags << " fo=" << c.fo;
    }
}

TEST(D2v, ReaderRefusesWhatItCannotRead)
{
    const std::string good = kSampleBytes;
    // Each bad file is the sample with the first occurrence of one piece of text swapped, so each
    // case breaks a single rule.
    auto replace = [&](const std::string &from, const std::string &to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {"", "empty file"},
        {replace("Tarnwick-D2V 2", "DGIndexProjectFile16"), "not a Tarnwick project"},
        {replace("Tarnwick-D2V 2", "Tarnwick-D2V 3"), "version 3 is not supported"},
        {replace("End\n", ""), "End line is missing"},
        {replace("Gops 3", "Gops 4"), "line 11: bad GOP line"},
        {replace("0 34816 12 12", "0 34816 13 12"), "out of order"},
        {replace("1 2048 24 3", "2 2048 24 3"), "out of range"},
        {replace("frames=27", "frames=28"), "do not add up"},
        {replace("45000 c", "45000 x"), "bad GOP line"},
        {replace("-1 o 222", "-1 o 22"), "bad GOP flags"},
        {replace("-1 o 222", "-1 o 224"), "bad GOP flags"},
        {replace("-1 o 222", "-1 o"), "bad GOP line"},
        {replace("serve=display", "serve=film"), "do not add up"},
        {replace("serve=display", "serve=sideways"), "bad serve"},
        {replace("progframes=24", "progframes=-1"), "bad progframes"},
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
    // ffprobe writes one CSV line per packet as packet,pts,flags. The line counter serves as each
    // key packet's decode-order index and ends as the packet total in `count`.
    std::string csv = tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=pts,flags", "-of", "csv", vob.string()},
                                       scratch);
    std::vector<std::pair<int64_t, int64_t>> keys;
    std::istringstream in(csv);
    count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        // packet,<pts>,<flags>
        auto a = line.find(','), b = line.rfind(',');
        // A K among the flags marks a key packet; its pts is the text between the first and last
        // comma.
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
        // The index's frame total must equal ffprobe's packet count. Each GOP must start at the
        // next key packet and carry that packet's time stamp.
        EXPECT_EQ(p.video.frames, packets) << name;
        ASSERT_EQ(p.gops.size(), keys.size()) << name;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(p.gops[i].firstFrame, keys[i].first) << name << " GOP " << i;
            EXPECT_EQ(p.gops[i].pts, keys[i].second) << name << " GOP " << i; // no leading B pictures here
            // GOP offsets must fall on 2048-byte pack boundaries.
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
    // 301 packs (616448 bytes) put the cut between two packs inside a GOP, so that GOP's data
    // spans both files.
    const size_t cut = 2048 * 301; // somewhere inside a GOP
    tooltest::spit(dir / "a_1.vob", all.substr(0, cut));
    tooltest::spit(dir / "a_2.vob", all.substr(cut));
    Project whole, split;
    std::string error;
    ASSERT_TRUE(indexVobs({vob.string()}, whole, error)) << error;
    // The second name differs in letter case from the file written, so the indexer must open it
    // case-blind.
    ASSERT_TRUE(indexVobs({(dir / "a_1.vob").string(), (dir / "A_2.VOB").string()}, split, error)) << error;
    ASSERT_EQ(whole.gops.size(), split.gops.size());
    EXPECT_EQ(whole.video.frames, split.video.frames);
    bool sawSecond = false;
    for (size_t i = 0; i < whole.gops.size(); ++i) {
        const auto &w = whole.gops[i], &s = split.gops[i];
        EXPECT_EQ(w.firstFrame, s.firstFrame);
        EXPECT_EQ(w.frameCount, s.frameCount);
        // A GOP in the second file has its offset counted from that file's start, so adding the
        // cut gives its offset in the whole VOB. GOPs in the first file keep their offsets
        // unchanged.
        EXPECT_EQ(w.offset, s.offset + (s.file == 1 ? cut : 0));
        sawSecond |= s.file == 1;
    }
    // At least one GOP must land in file 1; otherwise the offset check above would never add the
    // cut.
    EXPECT_TRUE(sawSecond);
    fs::remove_all(dir);
}

TEST(D2v, IndexerRefusesFilesWithoutVideo)
{
    auto dir = testenv::freshDir("d2v-novideo");
    // Four packs of zero bytes hold no MPEG video. The missing file that follows checks the
    // separate read error.
    tooltest::spit(dir / "junk.vob", std::string(8192, '\0'));
    Project p;
    std::string error;
    EXPECT_FALSE(indexVobs({(dir / "junk.vob").string()}, p, error));
    EXPECT_NE(error.find("no MPEG video"), std::string::npos) << error;
    EXPECT_FALSE(indexVobs({(dir / "missing.vob").string()}, p, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    fs::remove_all(dir);
}
