// SPDX-License-Identifier: GPL-3.0-or-later
// An NTSC film disc coded at 23.976 with 3:2 repeat-field flags (the test disc "film", chain 1:
// 20 s, chapters at 0, 5, 10 and 15 s, each picture's number burned in), converted to every
// Video CD type: the film keeps its length, its sound and its pictures' places in time. VCD and
// XVCD code the film's own pictures at 23.976 (the Video CD's film rate), SVCD and XSVCD mark
// them for 3:2 pulldown.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "support/mpeg_vbv.h"

#include <cmath>
#include <regex>

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("pulldown");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

double number(const std::string &s, const std::string &key)
{
    std::smatch m;
    if (!std::regex_search(s, m, std::regex(key + "=([0-9.]+)")))
        return -1;
    return std::stod(m[1]);
}

// The duration ffprobe gives the first stream of a kind ("v" or "a").
double streamSeconds(const fs::path &file, const char *kind)
{
    return number(run("ffprobe", {"-v", "error", "-select_streams", QString(kind) + ":0", "-show_entries",
                                  "stream=duration", "-of", "default=nw=1", q(file)}),
                  "duration");
}

// The picture at `seconds` (the first whose time is not earlier), as a 352x240 PNG.
fs::path frameAt(const fs::path &file, double seconds, const fs::path &png)
{
    run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", q(file), "-ss",
                   QString::number(seconds, 'f', 2), "-frames:v", "1", "-s", "352x240", q(png)});
    return png;
}

double psnr(const fs::path &a, const fs::path &b)
{
    const std::string s =
        run("ffmpeg", {"-hide_banner", "-nostdin", "-i", q(a), "-i", q(b), "-lavfi", "psnr", "-f", "null", "-"}, true);
    std::smatch m;
    if (!std::regex_search(s, m, std::regex("average:([0-9.]+|inf)")))
        return 0;
    return m[1] == "inf" ? 100 : std::stod(m[1]);
}

} // namespace

TEST(PulldownFilm, EveryTypeKeepsTheFilmsLengthSoundAndPictures)
{
    const fs::path base = testenv::freshDir("pulldown-film");
    const fs::path vob = testenv::disc("film") / "VIDEO_TS/VTS_01_1.VOB";
    const fs::path ref = frameAt(vob, 15.0, base / "ref15.png");
    const fs::path before = frameAt(vob, 14.8, base / "ref14.8.png");
    const fs::path after = frameAt(vob, 15.2, base / "ref15.2.png");
    // lsdvd and a player: 20 s
    ASSERT_NE(run("lsdvd", {q(testenv::disc("film"))}).find("Title: 01, Length: 00:00:20.000"), std::string::npos);

    struct Case {
        QString type;
        std::string video;
        bool pulldown;
    } cases[] = {
        {"VCD", "mpeg1video,352,240,24000/1001", false},
        {"XVCD", "mpeg1video,352,240,24000/1001", false},
        {"SVCD", "mpeg2video,480,480,60000/1001", true},
        {"XSVCD", "mpeg2video,480,480,60000/1001", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const fs::path out = base / c.type.toStdString();
        fs::create_directories(out);
        const auto r = cli(app(), {"convert", "--drive", q(testenv::disc("film")), "--chain", "1", "--type", c.type,
                                   "--output", "image", "--folder", q(out), "--name", "Film", "--verbose"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // vcdxbuild takes the stream as it is: its only warning is the one of every image (the
        // publisher's name in lower case), none about the stream.
        std::istringstream lines(r.out + r.err);
        for (std::string line; std::getline(lines, line);) {
            if (has(line, "vcdxbuild") && has(line, "WARN")) {
                EXPECT_TRUE(has(line, "'Tarnwick' fails a-character constraint")) << line;
            }
        }
        const fs::path mpg = out / "Film.mpg";
        // ffprobe's r_frame_rate of a pulldown stream is its field rate
        EXPECT_EQ(videoOf(mpg), c.video);
        // the players' buffer model, with the repeated fields' longer display counted
        const bool mpeg2 = c.video.rfind("mpeg2video", 0) == 0;
        EXPECT_EQ(vbv::CheckFile(mpg, mpeg2 ? vbv::kMainLevelBufferBits : vbv::kVideoCdBufferBits), "");
        EXPECT_NEAR(streamSeconds(mpg, "v"), 20.0, 0.3);
        EXPECT_NEAR(streamSeconds(mpg, "a"), 20.0, 0.3);
        // the disc's tone runs to the end
        const std::string tail = run(
            "ffmpeg",
            {"-hide_banner", "-nostdin", "-ss", "19.5", "-i", q(mpg), "-vn", "-af", "volumedetect", "-f", "null", "-"},
            true);
        const size_t mv = tail.find("mean_volume: ");
        ASSERT_NE(mv, std::string::npos) << tail;
        EXPECT_GT(std::stod(tail.substr(mv + 13)), -20.0) << tail.substr(mv, 40);
        // vcdxbuild built the image, with the four chapters as entry points
        EXPECT_EQ(entryCount(out / "Film.cue"), 4);
        // the picture at 15 s is the disc's picture at 15 s, not one near it
        const fs::path got = frameAt(mpg, 15.0, out / "got15.png");
        const double same = psnr(got, ref);
        EXPECT_GT(same, 30.0);
        EXPECT_GT(same, psnr(got, before) + 5);
        EXPECT_GT(same, psnr(got, after) + 5);
        // 480 film pictures: with pulldown every other one with its first field repeated; on a
        // Video CD each once, none woven from two
        const std::string frames = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                   "frame=repeat_pict", "-of", "csv=p=0", q(mpg)});
        int total = 0, repeated = 0;
        std::istringstream in(frames);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
                continue;
            ++total;
            repeated += line[0] == '1';
        }
        EXPECT_EQ(total, 480);
        EXPECT_EQ(repeated, c.pulldown ? 240 : 0);
    }
    fs::remove_all(base);
}
