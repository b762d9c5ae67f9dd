// SPDX-License-Identifier: GPL-3.0-or-later
// The VCDImager description: whole files, chapter placement by volume, the class by encoding
// type, the values that stop the writer, and the real vcdxbuild, vcd-info and vcdxrip on the result.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "image/vcd_imager_xml.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An expected file written with LF line ends; the real one has CR LF.
std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Creates or truncates the file with the given content and returns its path, so it can be used
// inline.
std::string touch(const fs::path &p, const std::string &content = "")
{
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

// The choices of a run (format, encoding type, the chain's seconds) and a work folder holding
// the MPEG files and the cell times file.
struct Work {
    // The fake platform records message boxes, which InvalidValuesWriteNothing checks.
    FakePlatform platform;
    VcdXmlFiles files;
    fs::path dir;

    Work(const std::string &name, const std::string &format, const std::string &type, const std::string &seconds,
         const std::string &cellTimes, int volumes)
    {
        dir = testenv::freshDir(name);
        // The format is parsed from text: " PAL " is accepted, while "pal" and "" give no frame
        // rate.
        files.format = ParseVideoFormat(format);
        // An unparseable type falls back to DVD, which the writer refuses.
        files.type = ParseEncoderType(type).value_or(EncoderType::DVD);
        // stod accepts "-1", which gives a negative chain length for the refusal cases.
        files.chainSeconds = std::stod(seconds);
        touch(dir / "CellTimes.txt", cellTimes);
        // One volume uses Movie.mpg and more use Movie_1.mpg to Movie_N.mpg; zero volumes create
        // no MPEG file.
        if (volumes == 1)
            touch(dir / "Movie.mpg");
        for (int i = 1; volumes > 1 && i <= volumes; ++i)
            touch(dir / ("Movie_" + std::to_string(i) + ".mpg"));
    }
    // The destructor removes the folder even when an assertion ends a test early.
    ~Work() { fs::remove_all(dir); }

    VcdXmlResult write(int volumes)
    {
        // Only the first MPEG path is given; the later volumes' files are found from its name,
        // since removing Movie_2.mpg makes the write fail.
        files.firstMpegPath = (dir / (volumes == 1 ? "Movie.mpg" : "Movie_1.mpg")).string();
        files.cellTimesPath = (dir / "CellTimes.txt").string();
        files.volumeCount = volumes;
        // As the run does: a format that gives no frame rate is shown as a message.
        VcdXmlResult r = writeVcdImagerXml(platform, files);
        // Only the frame-rate failure is shown as a message; every other refusal leaves the
        // platform's messages empty.
        if (r.error == kNoFrameRateMessage)
            platform.messageBox(kNoFrameRateMessage);
        return r;
    }
};

// @DIR@ stands for the work folder and is filled in by withDir. Volume 1 of a 3000 s chain covers
// 0 to 1500 s, so 25000 frames at 25/s give the entry at 1000.
const char *kVolume1Of2 = R"(<?xml version="1.0"?>
<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" "http://www.gnu.org/software/vcdimager/videocd.dtd">
<!-- Made by Tarnwick v1.15a -->
<!-- The XML structure is documented with VCDImager: http://www.gnu.org/software/vcdimager/ -->
<videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="vcd" version="2.0">
  <option name="relaxed aps" value="false"/>
  <info>
    <album-id></album-id>
    <volume-count>2</volume-count>
    <volume-number>1</volume-number>
    <restriction>0</restriction>
  </info>
  <pvd>
    <volume-id>TARNWICK</volume-id>
    <system-id>CD-RTOS CD-BRIDGE</system-id>
    <application-id>CDI/CDI_VCD.APP;1</application-id>
    <publisher-id>Tarnwick</publisher-id>
  </pvd>
  <filesystem>
    <folder>
      <name>SEGMENT</name>
    </folder>
  </filesystem>
  <sequence-items>
    <sequence-item src="@DIR@/Movie_1.mpg" id="Chapter-0001-01">
      <entry id="Chapter-0001-02">1000</entry>
    </sequence-item>
  </sequence-items>
<pbc>
    <selection id="Selection-000">
      <prev ref="Selection-end"/>
      <next ref="Selection-001"/>
      <return ref="Selection-end"/>
      <timeout ref="Selection-end"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-01"/>
    </selection>
    <selection id="Selection-001">
      <prev ref="Selection-000"/>
      <next ref="Selection-end"/>
      <return ref="Selection-end"/>
      <timeout ref="Selection-end"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-02"/>
    </selection>
    <endlist id="Selection-end" rejected="true"/>
  </pbc>
</videocd>
)";

// Volume 2 starts at 1500 s, so 50000 frames (2000 s) give the entry 500; 100000 frames (4000 s)
// lie past the chain's end and appear nowhere.
const char *kVolume2Of2 = R"(<?xml version="1.0"?>
<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" "http://www.gnu.org/software/vcdimager/videocd.dtd">
<!-- Made by Tarnwick v1.15a -->
<!-- The XML structure is documented with VCDImager: http://www.gnu.org/software/vcdimager/ -->
<videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="vcd" version="2.0">
  <option name="relaxed aps" value="false"/>
  <info>
    <album-id></album-id>
    <volume-count>2</volume-count>
    <volume-number>2</volume-number>
    <restriction>0</restriction>
  </info>
  <pvd>
    <volume-id>TARNWICK</volume-id>
    <system-id>CD-RTOS CD-BRIDGE</system-id>
    <application-id>CDI/CDI_VCD.APP;1</application-id>
    <publisher-id>Tarnwick</publisher-id>
  </pvd>
  <filesystem>
    <folder>
      <name>SEGMENT</name>
    </folder>
  </filesystem>
  <sequence-items>
    <sequence-item src="@DIR@/Movie_2.mpg" id="Chapter-0001-01">
      <entry id="Chapter-0001-02">500</entry>
    </sequence-item>
  </sequence-items>
<pbc>
    <selection id="Selection-000">
      <prev ref="Selection-end"/>
      <next ref="Selection-001"/>
      <return ref="Selection-end"/>
      <timeout ref="Selection-end"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-01"/>
    </selection>
    <selection id="Selection-001">
      <prev ref="Selection-000"/>
      <next ref="Selection-end"/>
      <return ref="Selection-end"/>
      <timeout ref="Selection-end"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-02"/>
    </selection>
    <endlist id="Selection-end" rejected="true"/>
  </pbc>
</videocd>
)";

// With no chapters, the single selection's next goes straight to Selection-end, and the svcd class
// has no application-id line.
const char *kSvcdOneVolumeNoChapters = R"(<?xml version="1.0"?>
<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" "http://www.gnu.org/software/vcdimager/videocd.dtd">
<!-- Made by Tarnwick v1.15a -->
<!-- The XML structure is documented with VCDImager: http://www.gnu.org/software/vcdimager/ -->
<videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="svcd" version="1.0">
  <option name="relaxed aps" value="false"/>
  <info>
    <album-id></album-id>
    <volume-count>1</volume-count>
    <volume-number>1</volume-number>
    <restriction>0</restriction>
  </info>
  <pvd>
    <volume-id>TARNWICK</volume-id>
    <system-id>CD-RTOS CD-BRIDGE</system-id>
    <publisher-id>Tarnwick</publisher-id>
  </pvd>
  <filesystem>
    <folder>
      <name>SEGMENT</name>
    </folder>
  </filesystem>
  <sequence-items>
    <sequence-item src="@DIR@/Movie.mpg" id="Chapter-0001-01">
    </sequence-item>
  </sequence-items>
<pbc>
    <selection id="Selection-000">
      <prev ref="Selection-end"/>
      <next ref="Selection-end"/>
      <return ref="Selection-end"/>
      <timeout ref="Selection-end"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-01"/>
    </selection>
    <endlist id="Selection-end" rejected="true"/>
  </pbc>
</videocd>
)";

std::string withDir(std::string text, const fs::path &dir)
{
    const std::string key = "@DIR@";
    // Only the first @DIR@ is replaced; each constant holds exactly one.
    text.replace(text.find(key), key.size(), dir.string());
    return crlf(text);
}

TEST(VcdImagerXml, TwoVolumesOf1500SecondsAsExpected)
{
    // 25000, 50000, 100000 frames at 25/s: 1000 s, 2000 s, 4000 s; the last lies past the end.
    Work s("xml-two", "PAL", "VCD", "3000", "25000\r\n50000\r\n100000\r\n", 2);
    const auto r = s.write(2);
    // A result of 1 means success and 0 refusal.
    ASSERT_EQ(r.result, 1) << r.error;
    ASSERT_EQ(r.files.size(), 2u);
    // The written files come in volume order, each named after its MPEG file with .xml.
    EXPECT_EQ(r.files[0], (s.dir / "Movie_1.xml").string());
    EXPECT_EQ(readFile(s.dir / "Movie_1.xml"), withDir(kVolume1Of2, s.dir));
    EXPECT_EQ(readFile(s.dir / "Movie_2.xml"), withDir(kVolume2Of2, s.dir));
}

TEST(VcdImagerXml, SvcdOneVolumeWithoutChapters)
{
    // Blanks around the format and the type are accepted, and an empty cell times file gives a
    // volume without entries.
    Work s("xml-svcd", " PAL ", " SVCD ", "3000", "", 1);
    const auto r = s.write(1);
    ASSERT_EQ(r.result, 1) << r.error;
    EXPECT_EQ(readFile(s.dir / "Movie.xml"), withDir(kSvcdOneVolumeNoChapters, s.dir));
}

// The entry lines of one description.
std::vector<std::string> entries(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find("<entry ") != std::string::npos)
            out.push_back(line.substr(0, line.size() - 1));
    return out;
}

TEST(VcdImagerXml, ChapterPlacement)
{
    struct C {
        const char *what, *format, *seconds, *cells;
        std::vector<std::vector<std::string>> volumes; // entry values per volume
    };
    // The volume length is the chain's seconds divided by the number of volumes. Frame 37500 is
    // exactly 1500 s and stays in volume 1, while 37501 (1500.04 s) moves to volume 2 as 0.04.
    // Frame 51250 is 2050 s, which is 550 in volume 2. In three volumes of 333.333 s, 400 s
    // becomes 66.667 in volume 2. With a 1000.5 s chain, 1000.48 s is kept and 1000.52 s is
    // dropped.
    const std::vector<C> cases = {
        {"exactly at the end of volume 1", "PAL", "3000", "37500\n", {{"1500"}, {}}},
        {"just past it", "PAL", "3000", "37501\n", {{}, {"0.04"}}},
        {"NTSC 300 frames", "NTSC", "3000", "300\n", {{"10.01"}, {}}},
        {"blanks and empty lines", "PAL", "3000", "  1250 \r\n\r\n  \r\n51250\r\n", {{"50"}, {"550"}}},
        {"volume starts that are not whole", "PAL", "1000", "10000\n", {{}, {"66.667"}, {}}},
        {"hundredths of the chain length", "PAL", "1000.5", "25012\n25013\n", {{"1000.48"}}},
    };
    for (const C &c : cases) {
        const int n = int(c.volumes.size());
        // Every case reuses one folder name; each iteration's Work removes it before the next one
        // creates it again.
        Work s("xml-place", c.format, "XVCD", c.seconds, c.cells, n);
        const auto r = s.write(n);
        ASSERT_EQ(r.result, 1) << c.what << ": " << r.error;
        for (int v = 0; v < n; ++v) {
            std::vector<std::string> expected;
            for (size_t e = 0; e < c.volumes[v].size(); ++e)
                expected.push_back("      <entry id=\"Chapter-0001-0" + std::to_string(e + 2) + "\">" +
                                   c.volumes[v][e] + "</entry>");
            // Entry ids have one digit here, since no case reaches ten entries.
            EXPECT_EQ(entries(readFile(r.files[v])), expected) << c.what << ", volume " << v + 1;
        }
    }
}

TEST(VcdImagerXml, FilesFoundWithoutRegardToCase)
{
    Work s("xml-case", "PAL", "VCD", "3000", "", 1);
    // The MPEG and cell times files are renamed to other cases, so the writer must match names
    // without regard to case.
    fs::rename(s.dir / "Movie.mpg", s.dir / "MOVIE.MPG");
    fs::rename(s.dir / "CellTimes.txt", s.dir / "celltimes.TXT");
    touch(s.dir / "movie.xml", "older description");
    const auto r = s.write(1);
    ASSERT_EQ(r.result, 1) << r.error;
    // An existing description under another case is written over, not joined by a second one.
    ASSERT_EQ(r.files, std::vector<std::string>{(s.dir / "movie.xml").string()});
    // src uses the MPEG file's name exactly as it is on disk.
    EXPECT_NE(readFile(r.files[0]).find("src=\"" + (s.dir / "MOVIE.MPG").string() + "\""), std::string::npos);
}

TEST(VcdImagerXml, NineEntriesNumberToTen)
{
    // Frames 25 to 225 are 1 to 9 s, so nine entries number 02 to 10.
    Work s("xml-nine", "PAL", "VCD", "3000", "25\n50\n75\n100\n125\n150\n175\n200\n225\n", 1);
    const auto r = s.write(1);
    ASSERT_EQ(r.result, 1) << r.error;
    const std::string x = readFile(r.files[0]);
    const auto e = entries(x);
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e.front(), "      <entry id=\"Chapter-0001-02\">1</entry>");
    EXPECT_EQ(e.back(), "      <entry id=\"Chapter-0001-10\">9</entry>");
    // Ids keep two digits, so the ninth entry is Chapter-0001-10. Selections run from 000 to 009,
    // and the last one's next goes to Selection-end.
    EXPECT_NE(x.find("    <selection id=\"Selection-009\">\r\n"
                     "      <prev ref=\"Selection-008\"/>\r\n"
                     "      <next ref=\"Selection-end\"/>\r\n"),
              std::string::npos);
    EXPECT_NE(x.find("      <play-item ref=\"Chapter-0001-10\"/>\r\n"), std::string::npos);
    EXPECT_EQ(x.find("Selection-010"), std::string::npos);
}

TEST(VcdImagerXml, NamesAreQuotedForXml)
{
    VcdXmlInput in;
    in.format = VideoFormat::PAL;
    in.type = EncoderType::VCD;
    in.chainSeconds = 100;
    in.mpegFiles = {"/m/Tom & Jerry's <\"best\">.mpg"};
    // The in-memory entry point needs no files, and with no cell times the single text has no
    // entries.
    const auto t = vcdImagerXmlTexts(in);
    ASSERT_TRUE(t.ok);
    // The apostrophe is left as it is, while &, <, the double quote and > become entities.
    EXPECT_NE(t.texts[0].find("<sequence-item src=\"/m/Tom &amp; Jerry's &lt;&quot;best&quot;&gt;.mpg\" "),
              std::string::npos);
}

TEST(VcdImagerXml, InvalidValuesWriteNothing)
{
    struct C {
        const char *what, *format, *type, *seconds, *cells;
        bool message;
    };
    // Only the two format failures raise the frame-rate message; a DVD type, a negative length or
    // a non-numeric cell time is refused silently.
    const C cases[] = {
        {"format in lower case", "pal", "VCD", "3000", "25\n", true},
        {"no format", "", "VCD", "3000", "25\n", true},
        {"type DVD", "PAL", "DVD", "3000", "25\n", false},
        {"a chain of no length", "PAL", "VCD", "-1", "25\n", false},
        {"cell time not a number", "PAL", "VCD", "3000", "25\nabc\n", false},
    };
    for (const C &c : cases) {
        // Every case asks for two volumes, so neither description may appear.
        Work s("xml-invalid", c.format, c.type, c.seconds, c.cells, 2);
        const auto r = s.write(2);
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_FALSE(fs::exists(s.dir / "Movie_1.xml")) << c.what;
        EXPECT_FALSE(fs::exists(s.dir / "Movie_2.xml")) << c.what;
        EXPECT_EQ(s.platform.messages,
                  c.message ? std::vector<std::string>{"Could Not Detect Frame Rate"} : std::vector<std::string>{})
            << c.what;
    }
    // A missing MPEG file or cell times file: nothing either.
    Work s("xml-missing", "PAL", "VCD", "3000", "", 2);
    // A missing second volume stops the first description too: nothing is written unless every
    // file is present.
    fs::remove(s.dir / "Movie_2.mpg");
    EXPECT_EQ(s.write(2).result, 0);
    EXPECT_FALSE(fs::exists(s.dir / "Movie_1.xml"));
    touch(s.dir / "Movie_2.mpg");
    fs::remove(s.dir / "CellTimes.txt");
    EXPECT_EQ(s.write(2).result, 0);
    EXPECT_FALSE(fs::exists(s.dir / "Movie_1.xml"));
    // No volumes: nothing to write, and that is a success.
    EXPECT_EQ(s.write(0).result, 1);
    // The MPEG file created empty by touch is still empty.
    EXPECT_TRUE(fs::is_empty(s.dir / "Movie_1.mpg"));
}

// --- the real vcdxbuild, vcd-info and vcdxrip ---------------------------------------------------

std::string run(const std::string &command, int &status)
{
    // Reads the command's standard output to its end; callers append 2>&1 so error output is
    // caught too.
    std::string out;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p) {
        // -1 marks that popen itself failed, and the command never ran.
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose returns the wait status, which is 0 only when the command exited with 0.
    status = ::pclose(p);
    return out;
}

struct BuildCase {
    const char *name, *type, *ffmpegTarget;
    int volumes;
    bool constantRate; // VCD streams have one; SVCD streams vary
};
// Lets gtest print the case by its name instead of its raw bytes.
void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.name;
}

class VcdxbuildRun : public ::testing::TestWithParam<BuildCase> {};

// Descriptions with chapters, built by the real vcdxbuild with small MPEG files of 6 s each
// (the chain is 6 s per volume); vcd-info then lists the entry points asked for
// and vcdxrip reads back their times.
TEST_P(VcdxbuildRun, BuildsEveryVolumeWithItsEntries)
{
    const BuildCase &c = GetParam();
    const fs::path dir = testenv::freshDir(std::string("xml-vcdxbuild-") + c.name);
    int status = 0;
    // Uses the same naming as Work: Movie for one volume and Movie_N for more.
    auto mpegName = [&](int i) { return c.volumes == 1 ? std::string("Movie") : "Movie_" + std::to_string(i); };
    for (int i = 1; i <= c.volumes; ++i) {
        const std::string mpg = (dir / (mpegName(i) + ".mpg")).string();
        // Makes a 6 s test picture at 25 frames a second with a sine tone; the target options pick
        // a VCD or SVCD stream, and the path is single-quoted for the shell.
        const std::string log = run(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 "
                                                "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 6 ") +
                                        c.ffmpegTarget + " '" + mpg + "' 2>&1",
                                    status);
        ASSERT_EQ(status, 0) << log;
    }
    // Chapters at 2 s and 4 s of every volume.
    std::string cells;
    // Each volume holds 150 frames (6 s × 25), so volume i gets frames 150·i+50 and 150·i+100,
    // which are 2 s and 4 s in its own time: frames 200 and 250 for the second volume.
    for (int i = 0; i < c.volumes; ++i)
        cells += std::to_string(150 * i + 50) + "\r\n" + std::to_string(150 * i + 100) + "\r\n";
    FakePlatform platform;
    touch(dir / "CellTimes.txt", cells);
    VcdXmlFiles files;
    files.format = VideoFormat::PAL;
    files.type = *ParseEncoderType(c.type);
    // With 6 s per volume, each volume's start falls on a whole number of its 150 frames.
    files.chainSeconds = 6 * c.volumes;
    files.firstMpegPath = (dir / (mpegName(1) + ".mpg")).string();
    files.cellTimesPath = (dir / "CellTimes.txt").string();
    files.volumeCount = c.volumes;
    const auto r = writeVcdImagerXml(platform, files);
    ASSERT_EQ(r.result, 1) << r.error;

    for (int i = 1; i <= c.volumes; ++i) {
        // Disc images are named Movie_Disc or Movie_Disc_N, apart from the descriptions.
        const std::string stem =
            (dir / (c.volumes == 1 ? std::string("Movie_Disc") : "Movie_Disc_" + std::to_string(i))).string();
        const std::string xml = (dir / (mpegName(i) + ".xml")).string();
        const std::string log = run("cd '" + dir.string() + "' && vcdxbuild --gui --cue-file='" + stem +
                                        ".cue' --bin-file='" + stem + ".bin' '" + xml + "' 2>&1",
                                    status);
        ASSERT_EQ(status, 0) << log;
        // The log's level attributes are searched, so a warning fails the case as surely as an
        // error.
        EXPECT_EQ(log.find("level=\"error\""), std::string::npos) << log;
        EXPECT_EQ(log.find("level=\"warning\""), std::string::npos) << log;
        ASSERT_TRUE(fs::exists(stem + ".bin"));

        const std::string info = run("vcd-info -B --no-banner --cue-file='" + stem + ".cue' 2>&1", status);
        ASSERT_EQ(status, 0) << info;
        // The track's own start and the two chapters, each at the first sector it can start
        // from (the picture group at or after the time asked for), in the volume's own time.
        std::vector<double> seconds;
        std::istringstream lines(info);
        std::string line;
        double trackStart = -1;
        while (std::getline(lines, line)) {
            const size_t at = line.find("(MSF ");
            // Only lines that start with " ENTRY[" and hold an MSF time are counted.
            if (line.find(" ENTRY[") != 0 || at == std::string::npos)
                continue;
            int m = 0, sec = 0, f = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + at, "(MSF %d:%d:%d)", &m, &sec, &f), 3) << line;
            // MSF is minutes, seconds and sectors at 75 a second, so (MSF 00:04:30) is 4.4 s.
            const double t = m * 60 + sec + f / 75.0;
            // The first entry is the track's own start, and every time is taken relative to it.
            if (trackStart < 0)
                trackStart = t;
            seconds.push_back(t - trackStart);
        }
        ASSERT_EQ(seconds.size(), 3u) << info;
        EXPECT_LT(seconds[0], seconds[1]) << info;
        EXPECT_LT(seconds[1], seconds[2]) << info;
        // Only a constant-rate stream maps a sector's place to a time; 0.7 s allows for the snap
        // to the next picture group.
        if (c.constantRate) { // 75 sectors a second: a sector's place is its time
            EXPECT_NEAR(seconds[1], 2.0, 0.7) << info;
            EXPECT_NEAR(seconds[2], 4.0, 0.7) << info;
        }
        // The entries' times in the stream, as vcdxrip reads them back from the image (for
        // streams of any rate): the two chapters, each within the same tolerance.
        const fs::path rip = dir / ("rip-" + std::to_string(i));
        // One folder per volume keeps each ripped.xml from overwriting another.
        fs::create_directories(rip);
        const std::string ripLog = run("cd '" + rip.string() + "' && vcdxrip --nofiles --cue-file='" + stem +
                                           ".cue' --output-file=ripped.xml 2>&1",
                                       status);
        ASSERT_EQ(status, 0) << ripLog;
        std::vector<double> entryTimes;
        {
            std::ifstream in(rip / "ripped.xml");
            for (std::string l; std::getline(in, l);) {
                const size_t open = l.find("<entry id=\"");
                const size_t close = l.find("</entry>");
                if (open == std::string::npos || close == std::string::npos)
                    continue;
                // The value lies between the '>' after the opening tag and </entry>.
                const size_t value = l.find('>', open) + 1;
                entryTimes.push_back(std::stod(l.substr(value, close - value)));
            }
        }
        const std::string ripped = readFile(rip / "ripped.xml");
        // The rip lists only the two chapters, since the track's start is no entry element.
        ASSERT_EQ(entryTimes.size(), 2u) << ripped;
        EXPECT_NEAR(entryTimes[0], 2.0, 0.7) << ripped;
        EXPECT_NEAR(entryTimes[1], 4.0, 0.7) << ripped;
        EXPECT_NE(info.find("volume count: " + std::to_string(c.volumes)), std::string::npos) << info;
        EXPECT_NE(info.find("volume number: " + std::to_string(i)), std::string::npos) << info;
        // Three selections and the end list.
        EXPECT_NE(info.find("play-item: ENTRY[2]"), std::string::npos) << info;
        EXPECT_NE(info.find("end list descriptor"), std::string::npos) << info;
    }
    // An assertion failure returns before this line, leaving the folder in place.
    fs::remove_all(dir);
}

// Test names come from each case's name; the SVCD case passes extra ffmpeg options for its stream.
INSTANTIATE_TEST_SUITE_P(Images, VcdxbuildRun,
                         ::testing::Values(BuildCase{"vcd_two_volumes", "VCD", "-target pal-vcd", 2, true},
                                           BuildCase{"svcd_one_volume", "SVCD",
                                                     "-target pal-svcd -scan_offset 1 -s 480x576", 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
