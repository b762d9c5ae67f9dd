// The batch files: vstrip.bat demultiplexes the video of a VOB set; ifoedit.bat authors a
// DVD-Video folder from that stream and an AC3 file, which lsdvd reads back; dvdimage.bat makes the
// folder's disc image.
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::readAll;
using tooltest::run;

namespace {

fs::path app()
{
    return testenv::appDir();
}

// Rips pal169 chain 1 and pulls its video (through vstrip.bat) and AC3 stream out into `dir`.
void prepareStreams(const fs::path &dir)
{
    const fs::path vts = testenv::disc("pal169") / "VIDEO_TS";
    {
        std::ofstream l(dir / "vob.lst", std::ios::binary);
        l << (vts / "VTS_01_1.VOB").string() << "\r\n";
    }
    auto r = run({(app() / "vStrip").string(), "@" + (dir / "vob.lst").string(), "-i" + (vts / "VTS_01_0.IFO").string(),
                  "-o" + (dir / "riped.vob").string(), "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        std::ofstream l(dir / "Riped.lst", std::ios::binary);
        l << (dir / "riped_1.vob").string() << "\r\n";
    }
    r = run(
        {(app() / "vstrip.bat").string(), (dir / "Riped.lst").string(), "-!do" + (dir / "Riped.m2v").string(), "0xE0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = run({(app() / "vStrip").string(), (dir / "Riped.lst").string(), "-!do" + (dir / "Riped.ac3").string(), "0xBD",
             "0x80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::string lsdvd(const fs::path &disc)
{
    return run({"/usr/bin/lsdvd", "-c", disc.string()}).out;
}

} // namespace

TEST(BatchFiles, VstripBatWritesTheVideoElementaryStream)
{
    const fs::path dir = testenv::freshDir("batch-vstrip");
    prepareStreams(dir);
    auto p = run({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_name,nb_read_frames", "-of", "csv=p=0", (dir / "Riped.m2v").string()});
    EXPECT_EQ(p.out.substr(0, 15), "mpeg2video,500,") << p.out;
    fs::remove_all(dir);
}

TEST(BatchFiles, IfoeditAuthorsOneTitleWithTheChapters)
{
    const fs::path dir = testenv::freshDir("batch-ifoedit");
    prepareStreams(dir);
    std::ofstream(dir / "celltimes.TXT", std::ios::binary) << "0\r\n120\r\n255\r\n375\r\n";
    fs::create_directories(dir / "video_ts"); // an older folder is replaced
    std::ofstream(dir / "video_ts" / "stale.txt") << "x";
    auto r =
        run({(app() / "ifoedit" / "ifoedit.bat").string(), (dir / "Riped.m2v").string(), (dir / "RIPED.AC3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "video_ts"));
    ASSERT_TRUE(fs::exists(dir / "VIDEO_TS" / "VTS_01_0.IFO"));
    const std::string report = lsdvd(dir);
    EXPECT_NE(report.find("Title: 01, Length: 00:00:20.000 Chapters: 04"), std::string::npos) << report;
    EXPECT_EQ(report.find("Title: 02"), std::string::npos) << report;
    for (const char *len : {"Length: 00:00:04.800", "Length: 00:00:05.400", "Length: 00:00:05.000"})
        EXPECT_NE(report.find(len), std::string::npos) << report;
    for (auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".ifoedit"), std::string::npos);

    // without a cell times file: one chapter
    fs::remove(dir / "celltimes.TXT");
    r = run({(app() / "ifoedit" / "ifoedit.bat").string(), (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lsdvd(dir).find("Title: 01, Length: 00:00:20.000 Chapters: 01"), std::string::npos);
    fs::remove_all(dir);
}

TEST(BatchFiles, IfoeditRefusesMissingInputs)
{
    const fs::path dir = testenv::freshDir("batch-missing");
    std::ofstream(dir / "Riped.m2v") << "";
    const std::string bat = (app() / "ifoedit" / "ifoedit.bat").string();
    for (const auto &args : std::vector<std::vector<std::string>>{
             {(dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()}, // empty video, no audio
             {(dir / "none.m2v").string(), (dir / "none.ac3").string()},
             {(dir / "Riped.m2v").string()}}) {
        std::vector<std::string> argv{bat};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = run(argv);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("ifoedit.bat: "), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "VIDEO_TS"));
    EXPECT_NE(run({bat, "--help"}).out.find("ifoedit.bat <video.m2v> <audio.ac3>"), std::string::npos);
    EXPECT_NE(run({(app() / "vstrip.bat").string(), "--help"}).out.find("-!do<file>"), std::string::npos);
    fs::remove_all(dir);
}

TEST(BatchFiles, DvdimageMakesADvdVideoImageOfTheFolderAlone)
{
    const fs::path dir = testenv::freshDir("batch-dvdimage");
    prepareStreams(dir);
    auto r =
        run({(app() / "ifoedit" / "ifoedit.bat").string(), (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bat = (app() / "ifoedit" / "dvdimage.bat").string();
    r = run({bat, dir.string(), (dir / "Movie.iso").string(), "My film: 2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only VIDEO_TS and AUDIO_TS are in it (not the ripped VOB files beside them), laid out for
    // DVD players: ISO 9660 names in upper case, the label from the film's name.
    const std::string listing = run({"/usr/bin/isoinfo", "-l", "-i", (dir / "Movie.iso").string()}).out;
    for (const char *name : {"Directory listing of /VIDEO_TS/", "Directory listing of /AUDIO_TS/", "VIDEO_TS.IFO;1",
                             "VIDEO_TS.BUP;1", "VTS_01_0.IFO;1", "VTS_01_1.VOB;1"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    EXPECT_EQ(listing.find("RIPED"), std::string::npos) << listing;
    const std::string info = run({"/usr/bin/isoinfo", "-d", "-i", (dir / "Movie.iso").string()}).out;
    EXPECT_NE(info.find("Volume id: MY_FILM__2"), std::string::npos) << info;
    EXPECT_NE(lsdvd(dir / "Movie.iso").find("Title: 01, Length: 00:00:20.000"), std::string::npos);
    for (auto &e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find(".dvdimage"), std::string::npos);
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
    }

    // No VIDEO_TS folder: refused, no image; a bad command line: status 2.
    fs::remove_all(dir / "VIDEO_TS");
    fs::remove(dir / "Movie.iso");
    r = run({bat, dir.string(), (dir / "Movie.iso").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("dvdimage.bat: there is no VIDEO_TS folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "Movie.iso"));
    EXPECT_EQ(run({bat, dir.string()}).exitCode, 2);
    EXPECT_NE(run({bat, "--help"}).out.find("dvdimage.bat <folder holding VIDEO_TS> <image.iso> [volume label]"),
              std::string::npos);
    fs::remove_all(dir);
}
