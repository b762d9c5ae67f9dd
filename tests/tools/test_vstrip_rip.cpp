// SPDX-License-Identifier: GPL-3.0-or-later
// vStrip's rip, join and demultiplex on the generated discs, checked with ffprobe and the
// project-file reader.
#include "common/d2v.h"
#include "support/test_env.h"
#include "tools/open_outputs.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::readAll;
using tooltest::run;

namespace {

// Path of the program under test, taken from the test environment's application directory.
std::string vstrip()
{
    return (testenv::appDir() / "vStrip").string();
}

// Each generated disc keeps its title sets in a VIDEO_TS folder under the disc's test path.
fs::path videoTs(const std::string &disc)
{
    return testenv::disc(disc) / "VIDEO_TS";
}

std::string ifo(const std::string &disc, int vts)
{
    char n[32];
    // The title set number is padded to two digits, so title set 1 gives VTS_01_0.IFO, the IFO
    // that goes with that set's VOBs.
    std::snprintf(n, sizeof n, "VTS_%02d_0.IFO", vts);
    return (videoTs(disc) / n).string();
}

// The source list as the program writes it: full paths, CR LF.
fs::path writeList(const fs::path &dir, const std::vector<fs::path> &vobs, const std::string &name = "vob.lst")
{
    // Opened in binary so the CR LF pairs are written as they are on every platform.
    std::ofstream f(dir / name, std::ios::binary);
    for (auto &v : vobs)
        f << v.string() << "\r\n";
    return dir / name;
}

std::vector<fs::path> titleVobs(const std::string &disc, int vts)
{
    // Only parts 1 to 9 are looked for, so the menu VOB (part 0) is never listed; numbers that do
    // not exist are skipped, and the found paths stay in part order.
    std::vector<fs::path> v;
    for (int i = 1; i <= 9; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "VTS_%02d_%d.VOB", vts, i);
        if (fs::exists(videoTs(disc) / n))
            v.push_back(videoTs(disc) / n);
    }
    return v;
}

// The rip's command line: @list -i<ifo> -o<out>.vob -$<mb> -2!p<chain> 0xE0 [0xBD ]<stream>
tooltest::RunResult rip(const fs::path &dir, const std::string &disc, int vts, int chain,
                        const std::vector<std::string> &audio, const std::string &name = "riped", int mb = 1024)
{
    // The list is written under the default name vob.lst, so every rip into the same directory
    // replaces the previous list, and that file stays in the directory after the rip.
    const fs::path list = writeList(dir, titleVobs(disc, vts));
    // Video stream 0xE0 is always kept; the audio arguments are appended after it, either one
    // stream id or a 0xBD private stream with its substream.
    std::vector<std::string> argv{vstrip(),
                                  "@" + list.string(),
                                  "-i" + ifo(disc, vts),
                                  "-o" + (dir / (name + ".vob")).string(),
                                  "-$" + std::to_string(mb),
                                  "-2!p" + std::to_string(chain),
                                  "0xE0"};
    argv.insert(argv.end(), audio.begin(), audio.end());
    // The scratch directory is made before the run, and its path is passed in the environment so
    // the program's log lands there rather than in the output directory.
    fs::create_directories(dir / "scratch");
    return run(argv, {"TARNWICK_SCRATCH=" + (dir / "scratch").string()});
}

struct Probe {
    // Each entry joins one stream's type, codec and id with spaces, so whole streams can be
    // compared as strings.
    std::vector<std::string> streams; // "type codec id"
    // Stays 0 when ffprobe reports no duration or prints N/A.
    double duration = 0;
};

Probe probe(const fs::path &file)
{
    auto r = run({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,id:format=duration",
                  "-of", "default=nw=1", file.string()});
    Probe p;
    std::string type, codec;
    // An entry is recorded only when a stream's id line is reached, using the last type and codec
    // lines seen, so those two must come before the id for each stream.
    for (const auto &l : lines(r.out)) {
        if (l.rfind("codec_name=", 0) == 0)
            codec = l.substr(11);
        else if (l.rfind("codec_type=", 0) == 0)
            type = l.substr(11);
        else if (l.rfind("id=", 0) == 0)
            p.streams.push_back(type + " " + codec + " " + l.substr(3));
        else if (l.rfind("duration=", 0) == 0 && l != "duration=N/A")
            p.duration = std::stod(l.substr(9));
    }
    // Sorting makes the comparison independent of the order ffprobe lists streams in; the expected
    // lists are sorted the same way.
    std::sort(p.streams.begin(), p.streams.end());
    return p;
}

int countKeyFrames(const fs::path &file, int *frames)
{
    // Each video packet prints its flags on its own line, and a key packet's flags begin with K.
    auto r = run({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of",
                  "csv=p=0", file.string()});
    int keys = 0, all = 0;
    for (const auto &l : lines(r.out)) {
        // Blank lines are not packets and would inflate the frame count.
        if (l.empty())
            continue;
        ++all;
        if (l[0] == 'K')
            ++keys;
    }
    // The caller may pass null when only the key frame count is wanted.
    if (frames)
        *frames = all;
    return keys;
}

std::vector<fs::path> filesIn(const fs::path &dir)
{
    std::vector<fs::path> v;
    // Only regular files are kept, so the scratch directory a rip creates never appears in the
    // listing; names are without their directory and sorted.
    for (auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Each piece holds the chain's video and exactly the chosen audio stream (the only other stream
// ffprobe shows is the navigation packets, which a VOB keeps), and lasts as long as the chain.
TEST(VStripRip, PiecesHoldVideoAndChosenAudioForTheChainsLength)
{
    struct Case {
        std::string disc;
        int vts, chain;
        std::vector<std::string> audio;
        std::string audioStream;
        double seconds, frame;
    };
    const std::vector<Case> cases = {
        {"pal169", 1, 1, {"0xBD", "0x80"}, "audio ac3 0x80", 20.0, 0.04},
        {"pal169", 1, 1, {"0xC0"}, "audio mp2 0x1c0", 20.0, 0.04},
        {"pal169", 1, 2, {"0xBD", "0x80"}, "audio ac3 0x80", 8.0, 0.04}, // the second chain only
        {"pal169", 2, 1, {"0xBD", "0xA0"}, "audio pcm_dvd 0xa0", 12.0, 0.04},
        {"ntsc43", 1, 1, {"0xBD", "0xA0"}, "audio pcm_dvd 0xa0", 12.012, 1001.0 / 30000},
        {"ntsc43", 2, 1, {"0xBD", "0x80"}, "audio ac3 0x80", 20.02, 1001.0 / 30000},
    };
    for (const auto &c : cases) {
        // The last audio argument tells apart cases that share a disc, title set and chain.
        SCOPED_TRACE(c.disc + " vts " + std::to_string(c.vts) + " chain " + std::to_string(c.chain) + " " +
                     c.audio.back());
        // A fresh directory per case keeps each case's pieces from being mistaken for another's.
        const fs::path dir = testenv::freshDir("vstrip-rip");
        auto r = rip(dir, c.disc, c.vts, c.chain, c.audio);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("progress: 100%"), std::string::npos);
        ASSERT_TRUE(fs::exists(dir / "riped_1.vob"));
        // At the default size of 1024 MB a chain this short fits in one piece, so a second piece
        // would mean a wrong cut.
        EXPECT_FALSE(fs::exists(dir / "riped_2.vob"));
        EXPECT_TRUE(fs::exists(dir / "riped.d2v"));
        // A size that is a multiple of 2048 shows the piece holds whole packs.
        EXPECT_EQ(fs::file_size(dir / "riped_1.vob") % 2048, 0u);
        auto p = probe(dir / "riped_1.vob");
        // The navigation packets and the video are present in every case, so only the audio entry
        // varies; the list is sorted like the probe's.
        const std::vector<std::string> want = [&] {
            std::vector<std::string> w{c.audioStream, "data dvd_nav_packet 0x1bf", "video mpeg2video 0x1e0"};
            std::sort(w.begin(), w.end());
            return w;
        }();
        EXPECT_EQ(p.streams, want);
        // The allowed error is one frame: 0.04 s at 25 frames a second, or 1001/30000 s for the
        // NTSC disc.
        EXPECT_NEAR(p.duration, c.seconds, c.frame);
        fs::remove_all(dir);
    }
}

// A small piece size gives several pieces, cut between packs, whose bytes joined are the unsplit
// rip's; the project file lists them and indexes every GOP that ffprobe finds.
TEST(VStripRip, SplitPiecesConcatenateToTheWholeRipAndAreIndexed)
{
    const fs::path dir = testenv::freshDir("vstrip-split");
    // The same chain is ripped once whole as the reference for the joined pieces.
    ASSERT_EQ(rip(dir, "pal169", 1, 1, {"0xBD", "0x80"}, "whole").exitCode, 0);
    // With a piece size of 1 MB, each piece may hold at most 1048576 bytes.
    auto r = rip(dir, "pal169", 1, 1, {"0xBD", "0x80"}, "Part", 1);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string joined;
    int pieces = 0;
    for (int k = 1; fs::exists(dir / ("Part_" + std::to_string(k) + ".vob")); ++k) {
        const fs::path piece = dir / ("Part_" + std::to_string(k) + ".vob");
        EXPECT_LE(fs::file_size(piece), 1024u * 1024u);
        EXPECT_EQ(fs::file_size(piece) % 2048, 0u);
        const std::string bytes = readAll(piece);
        // Each piece must begin with a pack start code, which shows the cuts fall between packs.
        EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\xBA", 4));
        joined += bytes;
        ++pieces;
    }
    EXPECT_GE(pieces, 3);
    // The pieces in number order, joined, must equal the unsplit rip byte for byte.
    EXPECT_TRUE(joined == readAll(dir / "whole_1.vob"));

    tw::d2v::Project project;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dir / "Part.d2v", project, error)) << error;
    ASSERT_EQ(int(project.files.size()), pieces);
    for (int k = 0; k < pieces; ++k)
        EXPECT_EQ(fs::path(project.files[k]), dir / ("Part_" + std::to_string(k + 1) + ".vob"));
    int frames = 0;
    // One GOP entry per key frame of the whole rip.
    EXPECT_EQ(project.gops.size(), size_t(countKeyFrames(dir / "whole_1.vob", &frames)));
    EXPECT_EQ(project.video.frames, frames);
    // Twenty seconds at 25 frames a second gives 500 frames.
    EXPECT_EQ(project.video.frames, 500);
    fs::remove_all(dir);
}

TEST(VStripRip, WritesLogInScratchAndReplacesOlderPiecesWhatTheirCase)
{
    const fs::path dir = testenv::freshDir("vstrip-case");
    // Files of an earlier rip with mixed case: two pieces more than chain 2 will need, and a
    // project file.
    for (const char *old : {"RIPED_1.VOB", "riped_2.vob", "riped_3.vob", "RIPED.D2V"})
        std::ofstream(dir / old) << "old";
    auto r = rip(dir, "pal169", 1, 2, {"0xBD", "0x80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The piece and project file keep the upper-case names already present, the surplus pieces are
    // gone, and the only other file is the list the rip wrote.
    EXPECT_EQ(filesIn(dir), (std::vector<fs::path>{"RIPED.D2V", "RIPED_1.VOB", "vob.lst"}));
    // The size shows the old three-byte content was overwritten by the rip.
    EXPECT_GT(fs::file_size(dir / "RIPED_1.VOB"), 100000u);
    const std::string log = readAll(dir / "scratch" / "Vstrip_log.txt");
    // The log in the scratch directory names the chain and the piece written.
    EXPECT_NE(log.find("chain 2"), std::string::npos) << log;
    EXPECT_NE(log.find("RIPED_1.VOB"), std::string::npos) << log;
    fs::remove_all(dir);
}

// The title set's own VOB files (here two, the title crossing from one to the next inside a cell)
// are read through libdvdread, which descrambles a drive's CSS sectors where the system can; the
// same files listed from elsewhere are read as files. Both give the same bytes.
TEST(VStripRip, TitleSetVobsAreReadThroughLibdvdreadWithTheSameBytes)
{
    const fs::path dir = testenv::freshDir("vstrip-dvdread");
    fs::create_directories(dir / "copies");
    std::vector<fs::path> copies;
    for (const auto &v : titleVobs("shapes", 1)) {
        // The x prefix keeps the copies' names from matching the title set's names, so they are
        // read as plain files.
        copies.push_back(dir / "copies" / ("x" + v.filename().string()));
        fs::copy_file(v, copies.back());
    }
    // The test depends on this title set being split across exactly two VOBs.
    ASSERT_EQ(copies.size(), 2u);
    fs::create_directories(dir / "a");
    // Run a rips the disc's own files; run b below rips the copies with the same options.
    auto a = rip(dir / "a", "shapes", 1, 1, {"0xBD", "0x80"});
    fs::create_directories(dir / "b/scratch");
    const fs::path list = writeList(dir / "b", copies);
    auto b = run({vstrip(), "@" + list.string(), "-i" + ifo("shapes", 1), "-o" + (dir / "b/riped.vob").string(),
                  "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"},
                 {"TARNWICK_SCRATCH=" + (dir / "b/scratch").string()});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Only the run over the disc's own files logs reading through libdvdread.
    EXPECT_NE(readAll(dir / "a/scratch/Vstrip_log.txt").find("read through libdvdread"), std::string::npos);
    EXPECT_EQ(readAll(dir / "b/scratch/Vstrip_log.txt").find("read through libdvdread"), std::string::npos);
    const std::string bytes = readAll(dir / "a/riped_1.vob");
    EXPECT_GT(bytes.size(), 400000u);
    // Both ways of reading must produce identical rips.
    EXPECT_TRUE(bytes == readAll(dir / "b/riped_1.vob"));
    fs::remove_all(dir);
}

// Missing or short input, a chain the title set lacks: message, non-zero exit, nothing written.
TEST(VStripRip, FailuresLeaveNoOutput)
{
    const fs::path dir = testenv::freshDir("vstrip-fail");
    fs::create_directories(dir / "out");
    const auto vobs = titleVobs("pal169", 1);
    {
        // The first 300 packs, 614400 bytes, make a file too short for the chain.
        std::string head = readAll(vobs[0]).substr(0, 2048 * 300);
        std::ofstream(dir / "short.vob", std::ios::binary) << head;
    }
    // The list names a VOB that does not exist in this directory.
    const fs::path missing = writeList(dir, {dir / "VTS_01_1.VOB"}, "missing.lst");
    const fs::path shortList = writeList(dir, {dir / "short.vob"}, "short.lst");
    // The complete list, used where the IFO or the chain is the failing part.
    const fs::path good = writeList(dir, vobs, "good.lst");
    const std::string out = "-o" + (dir / "out" / "riped.vob").string();
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{"@" + missing.string(), "-i" + ifo("pal169", 1), out, "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"}},
        {{"@" + shortList.string(), "-i" + ifo("pal169", 1), out, "-$1024", "-2!p1", "0xE0", "0xBD", "0x80"}},
        {{"@" + good.string(), "-i" + ifo("pal169", 1), out, "-$1024", "-2!p3", "0xE0", "0xBD", "0x80"}},
        {{"@" + good.string(), "-i" + (dir / "VTS_01_0.IFO").string(), out, "-$1024", "-2!p1", "0xE0"}},
    };
    // Cases in order: missing VOB, short VOB, chain 3, which this title set lacks, and an IFO path
    // with no file.
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> argv{vstrip()};
        argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
        auto r = run(argv);
        // The index identifies the failing case.
        SCOPED_TRACE(i);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("vStrip: "), std::string::npos);
        // The output directory must stay empty, with no piece, project file or partial file left.
        EXPECT_TRUE(fs::is_empty(dir / "out")) << filesIn(dir / "out").size();
    }
    fs::remove_all(dir);
}

// A copy of a title set's VOB whose video packs from pack `from` on carry the PES scrambling
// bits of CSS-encrypted data (the payload is left as it is: only the flags tell).
fs::path scrambledCopy(const fs::path &vob, const fs::path &to, size_t from)
{
    std::string bytes = readAll(vob);
    // Starting at pack 600, byte 1228800; the bound keeps every examined pack whole.
    for (size_t at = from * 2048; at + 2048 <= bytes.size(); at += 2048) {
        auto *p = reinterpret_cast<unsigned char *>(&bytes[at]);
        // Only pack headers are examined; other positions are left untouched.
        if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
            continue;
        // The PES packet starts after the 14-byte pack header plus the stuffing length held in the
        // low three bits of byte 13.
        const size_t pes = 14 + (p[13] & 7);
        // Only video PES packets get the scrambling flag, in the PES header's flags byte.
        if (p[pes] == 0 && p[pes + 1] == 0 && p[pes + 2] == 1 && p[pes + 3] == 0xE0)
            p[pes + 6] |= 0x10;
    }
    std::ofstream(to, std::ios::binary) << bytes;
    return to;
}

TEST(VStripRip, ScrambledDataStopsWithTheEncryptionMessageAndLeavesNothing)
{
    const fs::path dir = testenv::freshDir("vstrip-css");
    fs::create_directories(dir / "out");
    // The IFO is copied next to the altered VOB so the rip reads the copy instead of the disc's
    // files.
    fs::copy_file(ifo("pal169", 1), dir / "VTS_01_0.IFO");
    // With 1 MB pieces of 512 packs each, pack 600 lies in the second piece, so the first piece
    // has been written when the scrambling is met.
    const fs::path vob = scrambledCopy(titleVobs("pal169", 1)[0], dir / "VTS_01_1.VOB", 600);
    const fs::path list = writeList(dir, {vob});
    const std::vector<std::vector<std::string>> cases = {
        // the rip (scrambling met after pieces were begun), and the audio join
        {"@" + list.string(), "-i" + (dir / "VTS_01_0.IFO").string(), "-o" + (dir / "out/riped.vob").string(), "-$1",
         "-2!p1", "0xE0", "0xBD", "0x80"},
        {list.string(), "-!o" + (dir / "out/Riped_audio.vob").string(), "0xBD", "0x80"},
    };
    for (const auto &args : cases) {
        std::vector<std::string> argv{vstrip()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = run(argv);
        // Both the rip and the join must stop with exit code 1.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("vStrip: the disc is encrypted (CSS)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Install the system's DVD decryption library"), std::string::npos) << r.err;
        // Pieces already begun must be removed as well.
        EXPECT_TRUE(fs::is_empty(dir / "out")) << filesIn(dir / "out").size();
    }
    fs::remove_all(dir);
}

// The audio join keeps only the chosen stream of all listed files (and their navigation packs),
// in order; the demultiplex writes the video elementary stream.
TEST(VStripRip, JoinAndDemultiplexOverSeveralFiles)
{
    const fs::path dir = testenv::freshDir("vstrip-join");
    // Pieces of 1 MB with MPEG audio give several files to join.
    ASSERT_EQ(rip(dir, "pal169", 1, 1, {"0xC0"}, "riped", 1).exitCode, 0);
    std::vector<fs::path> pieces;
    for (int k = 1; fs::exists(dir / ("riped_" + std::to_string(k) + ".vob")); ++k)
        pieces.push_back(dir / ("riped_" + std::to_string(k) + ".vob"));
    // At least two pieces are needed for the join to span several files.
    ASSERT_GE(pieces.size(), 2u);
    const fs::path list = writeList(dir, pieces, "Riped.lst");

    // The list is passed without the @ used for rips, and the options ask for the join.
    auto r = run({vstrip(), list.string(), "-!o" + (dir / "Riped_audio.vob").string(), "0xC0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto p = probe(dir / "Riped_audio.vob");
    EXPECT_EQ(p.streams, (std::vector<std::string>{"audio mp2 0x1c0", "data dvd_nav_packet 0x1bf"}));
    // The joined audio covers the whole 20-second chain, within 0.1 s.
    EXPECT_NEAR(p.duration, 20.0, 0.1);

    // The demultiplex writes the video elementary stream alone.
    r = run({vstrip(), list.string(), "-!do" + (dir / "Riped.m2v").string(), "0xE0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int frames = 0;
    countKeyFrames(dir / "Riped.m2v", &frames);
    // All 500 frames of the chain survive the demultiplex.
    EXPECT_EQ(frames, 500);
    EXPECT_EQ(probe(dir / "Riped.m2v").streams.size(), 1u);

    // a stream the files do not hold: failure, no output
    r = run({vstrip(), list.string(), "-!o" + (dir / "none.vob").string(), "0xBD", "0xA3"});
    // Substream 0xA3 is not in the pieces, which hold only MPEG audio.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "none.vob"));
    // No temporary file may remain after the failure.
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir).empty());
    fs::remove_all(dir);
}
