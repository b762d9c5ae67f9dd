// SPDX-License-Identifier: GPL-3.0-or-later
// The batch files: vstrip.bat demultiplexes the video of a VOB set; ifoedit.bat authors a
// DVD-Video folder from that stream and an AC3 file, which lsdvd reads back; dvdimage.bat makes the
// folder's disc image.
#include "support/test_env.h"
#include "tools/open_outputs.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::readAll;
using tooltest::run;

namespace {

// The build's application folder, which holds vStrip, vstrip.bat and the ifoedit folder with
// ifoedit.bat and dvdimage.bat, as the tests below use them.
fs::path app()
{
    return testenv::appDir();
}

// Rips pal169 chain 1 and pulls its video (through vstrip.bat) and AC3 stream out into `dir`.
void prepareStreams(const fs::path &dir)
{
    // The pal169 disc's first title set: its IFO guides the rip, and VTS_01_1.VOB is the only VOB
    // listed.
    const fs::path vts = testenv::disc("pal169") / "VIDEO_TS";
    {
        std::ofstream l(dir / "vob.lst", std::ios::binary);
        l << (vts / "VTS_01_1.VOB").string() << "\r\n";
    }
    // The stream numbers name what the rip keeps: 0xE0 the video, and 0xBD with substream 0x80 the
    // AC3 track. The ripped file comes out as riped_1.vob, which the next list names.
    auto r = run({(app() / "vStrip").string(), "@" + (dir / "vob.lst").string(), "-i" + (vts / "VTS_01_0.IFO").string(),
                  "-o" + (dir / "riped.vob").string(), "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"});
    // An ASSERT in this helper returns only from the helper, so the calling test goes on and fails
    // at its own checks of the files that were not made.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        std::ofstream l(dir / "Riped.lst", std::ios::binary);
        l << (dir / "riped_1.vob").string() << "\r\n";
    }
    // vstrip.bat writes the video elementary stream Riped.m2v; the AC3 is then pulled from the
    // same list by vStrip itself.
    r = run(
        {(app() / "vstrip.bat").string(), (dir / "Riped.lst").string(), "-!do" + (dir / "Riped.m2v").string(), "0xE0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = run({(app() / "vStrip").string(), (dir / "Riped.lst").string(), "-!do" + (dir / "Riped.ac3").string(), "0xBD",
             "0x80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::string lsdvd(const fs::path &disc)
{
    // Only standard output is kept, so a disc that lsdvd cannot read shows up as the expected
    // title lines being absent.
    return run({"/usr/bin/lsdvd", "-c", disc.string()}).out;
}

} // namespace

TEST(BatchFiles, VstripBatWritesTheVideoElementaryStream)
{
    const fs::path dir = testenv::freshDir("batch-vstrip");
    prepareStreams(dir);
    auto p = run({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_name,nb_read_frames", "-of", "csv=p=0", (dir / "Riped.m2v").string()});
    // The first 15 characters are the codec name, the frame count and the comma after it. The
    // count must therefore be exactly 500, which is 20 s at PAL's 25 frames a second; a count such
    // as 5000 fails.
    EXPECT_EQ(p.out.substr(0, 15), "mpeg2video,500,") << p.out;
    fs::remove_all(dir);
}

TEST(BatchFiles, IfoeditAuthorsOneTitleWithTheChapters)
{
    const fs::path dir = testenv::freshDir("batch-ifoedit");
    prepareStreams(dir);
    // Frame numbers where chapters start. With 500 frames at 25 a second, the chapters run 120,
    // 135, 120 and 125 frames, that is 4.8, 5.4, 4.8 and 5.0 s, the lengths checked below. The 0
    // adds no chapter beyond the title's own start.
    std::ofstream(dir / "celltimes.TXT", std::ios::binary) << "0\r\n120\r\n255\r\n375\r\n";
    fs::create_directories(dir / "video_ts"); // an older folder: kept unless --replace is given
    std::ofstream(dir / "video_ts" / "stale.txt") << "x";
    const std::string bat = (app() / "ifoedit" / "ifoedit.bat").string();
    // RIPED.AC3 differs from the file's name only in case. The refusal names the lower-case
    // video_ts as the folder already there, and the script exits with status 1 before writing
    // anything.
    auto r = run({bat, (dir / "Riped.m2v").string(), (dir / "RIPED.AC3").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("ifoedit.bat: " + (dir / "video_ts").string() + " is already there"), std::string::npos)
        << r.err;
    EXPECT_EQ(readAll(dir / "video_ts" / "stale.txt"), "x");
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir).empty());

    // With --replace the lower-case folder, with its stale file, is removed and a new VIDEO_TS
    // takes its place.
    r = run({bat, "--replace", (dir / "Riped.m2v").string(), (dir / "RIPED.AC3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "video_ts"));
    ASSERT_TRUE(fs::exists(dir / "VIDEO_TS" / "VTS_01_0.IFO"));
    const std::string report = lsdvd(dir);
    // One title of 20 s with four chapters, and no second title.
    EXPECT_NE(report.find("Title: 01, Length: 00:00:20.000 Chapters: 04"), std::string::npos) << report;
    EXPECT_EQ(report.find("Title: 02"), std::string::npos) << report;
    for (const char *len : {"Length: 00:00:04.800", "Length: 00:00:05.400", "Length: 00:00:05.000"})
        EXPECT_NE(report.find(len), std::string::npos) << report;
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir).empty());

    // without a cell times file: one chapter; -o puts the folders elsewhere
    fs::remove(dir / "celltimes.TXT");
    fs::create_directories(dir / "disc");
    // With -o the folders go under disc, and AUDIO_TS is made there beside VIDEO_TS.
    r = run({bat, "-o", (dir / "disc").string(), (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lsdvd(dir / "disc").find("Title: 01, Length: 00:00:20.000 Chapters: 01"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "disc" / "AUDIO_TS"));

    // -c names cell times that lie elsewhere
    fs::create_directories(dir / "rips");
    // There is no leading 0 here: the two marks plus the title's start give three chapters, 120,
    // 135 and 245 frames long.
    std::ofstream(dir / "rips" / "CellTimes.txt", std::ios::binary) << "120\r\n255\r\n";
    fs::create_directories(dir / "other");
    r = run({bat, "-o", (dir / "other").string(), "-c", (dir / "rips" / "CellTimes.txt").string(),
             (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lsdvd(dir / "other").find("Title: 01, Length: 00:00:20.000 Chapters: 03"), std::string::npos);
    fs::remove_all(dir);
}

// Links at VIDEO_TS and AUDIO_TS, and at the image's name: left alone without --replace; with it
// the links themselves are replaced, and what they point to keeps every byte.
TEST(BatchFiles, LinksAtTheFoldersAndTheImageAreNeverFollowed)
{
    const fs::path dir = testenv::freshDir("batch-links");
    const fs::path elsewhere = testenv::freshDir("batch-links-elsewhere");
    prepareStreams(dir);
    fs::create_directories(elsewhere / "theirs");
    std::ofstream(elsewhere / "theirs" / "VIDEO_TS.IFO") << "the user's";
    std::ofstream(elsewhere / "film.iso") << "the user's image";
    // The folder name and the image name are links to things outside the test folder, which must
    // keep their contents.
    fs::create_directory_symlink(elsewhere / "theirs", dir / "VIDEO_TS");
    fs::create_symlink(elsewhere / "film.iso", dir / "Film.iso");
    const std::string ifoedit = (app() / "ifoedit" / "ifoedit.bat").string();
    const std::string dvdimage = (app() / "ifoedit" / "dvdimage.bat").string();

    auto r = run({ifoedit, (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "VIDEO_TS"));
    r = run({ifoedit, "--replace", (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // symlink_status looks at the name itself: after --replace it must be a real folder, not the
    // link with files written into its target.
    EXPECT_EQ(fs::symlink_status(dir / "VIDEO_TS").type(), fs::file_type::directory);
    EXPECT_TRUE(fs::exists(dir / "VIDEO_TS" / "VTS_01_0.IFO"));

    r = run({dvdimage, dir.string(), (dir / "Film.iso").string(), "Film"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("dvdimage.bat: " + (dir / "Film.iso").string() + " is already there"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "Film.iso"));
    r = run({dvdimage, "--replace", dir.string(), (dir / "Film.iso").string(), "Film"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same for the image: the link is replaced by a regular file.
    EXPECT_EQ(fs::symlink_status(dir / "Film.iso").type(), fs::file_type::regular);
    EXPECT_NE(lsdvd(dir / "Film.iso").find("Title: 01, Length: 00:00:20.000"), std::string::npos);

    EXPECT_EQ(readAll(elsewhere / "theirs" / "VIDEO_TS.IFO"), "the user's");
    EXPECT_EQ(readAll(elsewhere / "film.iso"), "the user's image");
    // Exactly one entry is left in the linked-to folder, so nothing was written through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere / "theirs"), fs::directory_iterator()), 1);
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir).empty());
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
}

// A stop request (SIGTERM to the script alone) ends the program it runs and leaves nothing: the
// programs are stand-ins placed first on the PATH that begin their output and wait.
TEST(BatchFiles, AStoppedScriptEndsWhatItStartedAndLeavesNothing)
{
    const fs::path dir = testenv::freshDir("batch-stop");
    prepareStreams(dir);
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // Each case gives the program the script runs, which is replaced on PATH, and the script's
    // command line.
    struct Case {
        std::string program, outputOption;
        std::vector<std::string> argv;
    } cases[] = {
        {"ffmpeg",
         "",
         {(app() / "ifoedit" / "ifoedit.bat").string(), (dir / "Riped.m2v").string(), (dir / "Riped.ac3").string()}},
        {"genisoimage",
         "-o",
         {(app() / "ifoedit" / "dvdimage.bat").string(), (dir / "disc").string(), (dir / "F.iso").string()}},
    };
    // dvdimage.bat refuses a folder without VIDEO_TS, so this one lets it get as far as running
    // genisoimage.
    fs::create_directories(dir / "disc" / "VIDEO_TS");
    std::ofstream(dir / "disc" / "VIDEO_TS" / "VIDEO_TS.IFO") << "ifo";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        // Names there before this case, so that only what the stopped run leaves is counted.
        const auto before = tooltest::temporaryNamesIn(dir);
        // The stand-in writes half an output where it is told (its last argument, or -o's), notes
        // its pid and waits.
        const fs::path standIn = bin / c.program;
        // The script takes its last argument as the output, or the word after -o if there is one.
        // Because exec keeps its pid for sleep, the pid written is the process that must end.
        std::ofstream(standIn) << "#!/bin/bash\nout=${@: -1}\nprev=\nfor a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; "
                                  "prev=$a; done\nprintf half > \"$out\"\necho $$ > \""
                               << (dir / "standin.pid").string() << "\"\nexec sleep 300\n";
        fs::permissions(standIn, fs::perms::owner_all);
        // A pid file left from the previous case would end the wait below at once.
        fs::remove(dir / "standin.pid");
        // bin comes first on PATH, so the script finds the fake program before the real one; every
        // other variable is copied unchanged.
        std::string path = "PATH=" + bin.string() + ":" + testenv::var("PATH");
        std::vector<char *> args;
        for (const auto &a : c.argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // envStore owns the strings that env points into, so it must stay alive until posix_spawn
        // has used them.
        std::vector<std::string> envStore{path};
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "PATH=", 5) != 0)
                envStore.push_back(*e);
        std::vector<char *> env;
        env.reserve(envStore.size() + 1);
        for (auto &e : envStore)
            env.push_back(e.data());
        env.push_back(nullptr);
        pid_t script = 0;
        // posix_spawn does no PATH search: the script is started by its full path, and only the
        // programs it runs are looked up on the new PATH.
        ASSERT_EQ(::posix_spawn(&script, args[0], nullptr, nullptr, args.data(), env.data()), 0);
        // Polls every 10 ms, for up to 30 s, until the fake program has written its pid, so the
        // signal arrives while that program is running.
        for (int i = 0; i < 3000 && readAll(dir / "standin.pid").empty(); ++i)
            ::usleep(10000);
        const std::string standInPid = readAll(dir / "standin.pid");
        ASSERT_FALSE(standInPid.empty());
        ::kill(script, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(script, &status, 0), script);
        // The script must exit on its own with 143, which is 128 plus SIGTERM's number 15, rather
        // than be killed outright by the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
        // The stand-in is gone (or a zombie about to be reaped) within a moment.
        const fs::path proc = "/proc/" + std::to_string(std::stol(standInPid)) + "/stat";
        bool gone = false;
        // Up to 500 polls 10 ms apart, 5 s in all. An empty stat means the process is gone; ") Z"
        // is the state field after the parenthesised command name, marking a zombie.
        for (int i = 0; i < 500 && !gone; ++i) {
            const std::string stat = readAll(proc);
            gone = stat.empty() || stat.find(") Z") != std::string::npos;
            if (!gone)
                ::usleep(10000);
        }
        EXPECT_TRUE(gone) << readAll(proc);
        EXPECT_EQ(tooltest::temporaryNamesIn(dir), before);
        // The run must also leave no temporary names in the disc folder, no VIDEO_TS beside the
        // streams and no image.
        EXPECT_TRUE(tooltest::temporaryNamesIn(dir / "disc").empty());
        EXPECT_FALSE(fs::exists(dir / "VIDEO_TS"));
        EXPECT_FALSE(fs::exists(dir / "F.iso"));
    }
    fs::remove_all(dir);
}

TEST(BatchFiles, IfoeditRefusesMissingInputs)
{
    const fs::path dir = testenv::freshDir("batch-missing");
    // An empty video file, with no audio file beside it.
    std::ofstream(dir / "Riped.m2v") << "";
    const std::string bat = (app() / "ifoedit" / "ifoedit.bat").string();
    // Three refused command lines: an empty video with no audio, two missing files, and one
    // argument only. Each must give a nonzero status and a message prefixed with the script's
    // name.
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
    // The usage line must name every option, in this order.
    const std::string help = run({bat, "--help"}).out;
    EXPECT_NE(help.find("ifoedit.bat [--replace] [-o <folder>] [-c <cell times>] <video.m2v> <audio.ac3>"),
              std::string::npos)
        << help;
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
    // The label "My film: 2" must become MY_FILM__2: upper case, with the space and the colon each
    // turned into an underscore.
    r = run({bat, dir.string(), (dir / "Movie.iso").string(), "My film: 2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only VIDEO_TS and AUDIO_TS are in it (not the ripped VOB files beside them), laid out for
    // DVD players: ISO 9660 names in upper case, the label from the film's name.
    const std::string listing = run({"/usr/bin/isoinfo", "-l", "-i", (dir / "Movie.iso").string()}).out;
    for (const char *name : {"Directory listing of /VIDEO_TS/", "Directory listing of /AUDIO_TS/", "VIDEO_TS.IFO;1",
                             "VIDEO_TS.BUP;1", "VTS_01_0.IFO;1", "VTS_01_1.VOB;1"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    // No name holding RIPED may appear, so none of the ripped and demultiplexed files beside
    // VIDEO_TS went into the image.
    EXPECT_EQ(listing.find("RIPED"), std::string::npos) << listing;
    const std::string info = run({"/usr/bin/isoinfo", "-d", "-i", (dir / "Movie.iso").string()}).out;
    EXPECT_NE(info.find("Volume id: MY_FILM__2"), std::string::npos) << info;
    EXPECT_NE(lsdvd(dir / "Movie.iso").find("Title: 01, Length: 00:00:20.000"), std::string::npos);
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir).empty());

    // No VIDEO_TS folder: refused, no image; a bad command line: status 2.
    fs::remove_all(dir / "VIDEO_TS");
    // The image is removed as well, so the check after the refused run shows that the run made
    // none.
    fs::remove(dir / "Movie.iso");
    r = run({bat, dir.string(), (dir / "Movie.iso").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("dvdimage.bat: there is no VIDEO_TS folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "Movie.iso"));
    EXPECT_EQ(run({bat, dir.string()}).exitCode, 2);
    EXPECT_NE(
        run({bat, "--help"}).out.find("dvdimage.bat [--replace] <folder holding VIDEO_TS> <image.iso> [volume label]"),
        std::string::npos);
    fs::remove_all(dir);
}
