// SPDX-License-Identifier: GPL-3.0-or-later
// The description of a disc with a menu: the whole file for three titles, the SVCD class, which
// chapters become entry points, the values that stop the writer, and the files it reads and names.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "image/menu_disc_xml.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Puts a CR before every LF, so "a\nb\n" becomes "a\r\nb\r\n" and the raw-string constants can be
// written with plain line ends.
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

std::string readFile(const fs::path &p)
{
    // Binary mode keeps the CR LF pairs that the writer produces.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Three PAL titles: 20 s with chapters at 5, 10 and 15 s; 8 s without chapters; 12 s whose cell
// times give 0.48 s (too near the start), 6 s, 6.4 s (too near the one before) and 12 s (its end).
MenuDiscInput threeTitles(const char *type)
{
    MenuDiscInput in;
    in.format = VideoFormat::PAL;
    // The parsed type drives the output, and encodingText is the spelling quoted back in error
    // messages, as the DVD case below expects.
    in.type = ParseEncoderType(type);
    in.encodingText = type;
    in.stillFile = "Film_Menu.mpg";
    // Cell times are frame numbers at PAL's 25 per second, so 125 is 5 s; the third title shows
    // which points are dropped.
    in.titles = {{"Film_T01.mpg", 20.0, "125\r\n250\r\n375\r\n"},
                 {"Film_T02.mpg", 8.0, ""},
                 {"Film_T03.mpg", 12.0, "12\r\n150\r\n160\r\n300\r\n"}};
    return in;
}

// Each title is a sequence item with id Chapter-TTTT-01 and its entries number on from 02; the pbc
// has one Menu selection with one select per title and one selection per chapter,
// Selection-TTTT-NNN with NNN counting from 000, chained by prev and next from Menu back to Menu.
const char *kThreeTitlesVcd = R"(<?xml version="1.0"?>
<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" "http://www.gnu.org/software/vcdimager/videocd.dtd">
<!-- Made by Tarnwick v1.15a -->
<!-- The XML structure is documented with VCDImager: http://www.gnu.org/software/vcdimager/ -->
<videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="vcd" version="2.0">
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
    <application-id>CDI/CDI_VCD.APP;1</application-id>
    <publisher-id>Tarnwick</publisher-id>
  </pvd>
  <segment-items>
    <segment-item src="Film_Menu.mpg" id="Menu-Still"/>
  </segment-items>
  <sequence-items>
    <sequence-item src="Film_T01.mpg" id="Chapter-0001-01">
      <entry id="Chapter-0001-02">5</entry>
      <entry id="Chapter-0001-03">10</entry>
      <entry id="Chapter-0001-04">15</entry>
    </sequence-item>
    <sequence-item src="Film_T02.mpg" id="Chapter-0002-01">
    </sequence-item>
    <sequence-item src="Film_T03.mpg" id="Chapter-0003-01">
      <entry id="Chapter-0003-02">6</entry>
    </sequence-item>
  </sequence-items>
  <pbc>
    <selection id="Menu">
      <bsn>1</bsn>
      <return ref="Selection-end"/>
      <default ref="Selection-0001-000"/>
      <wait>-1</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Menu-Still"/>
      <select ref="Selection-0001-000"/>
      <select ref="Selection-0002-000"/>
      <select ref="Selection-0003-000"/>
    </selection>
    <selection id="Selection-0001-000">
      <prev ref="Menu"/>
      <next ref="Selection-0001-001"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-01"/>
    </selection>
    <selection id="Selection-0001-001">
      <prev ref="Selection-0001-000"/>
      <next ref="Selection-0001-002"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-02"/>
    </selection>
    <selection id="Selection-0001-002">
      <prev ref="Selection-0001-001"/>
      <next ref="Selection-0001-003"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-03"/>
    </selection>
    <selection id="Selection-0001-003">
      <prev ref="Selection-0001-002"/>
      <next ref="Selection-0002-000"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0001-04"/>
    </selection>
    <selection id="Selection-0002-000">
      <prev ref="Selection-0001-003"/>
      <next ref="Selection-0003-000"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0002-01"/>
    </selection>
    <selection id="Selection-0003-000">
      <prev ref="Selection-0002-000"/>
      <next ref="Selection-0003-001"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0003-01"/>
    </selection>
    <selection id="Selection-0003-001">
      <prev ref="Selection-0003-000"/>
      <next ref="Menu"/>
      <return ref="Menu"/>
      <timeout ref="Menu"/>
      <wait>0</wait>
      <loop jump-timing="immediate">1</loop>
      <play-item ref="Chapter-0003-02"/>
    </selection>
    <endlist id="Selection-end" rejected="true"/>
  </pbc>
</videocd>
)";

} // namespace

TEST(MenuDiscXml, ThreeTitlesOnAVideoCd)
{
    const MenuDiscText t = menuDiscXmlText(threeTitles("VCD"));
    ASSERT_TRUE(t.ok) << t.error;
    // The VCD output must equal the constant exactly once its line ends are made CR LF.
    EXPECT_EQ(t.text, crlf(kThreeTitlesVcd));
}

TEST(MenuDiscXml, SuperVideoCdClassWithoutApplicationId)
{
    std::string expected = crlf(kThreeTitlesVcd);
    const std::string vcdClass = "class=\"vcd\" version=\"2.0\"";
    // Each find must succeed; SVCD output differs from VCD only in the class and version
    // attributes and in having no application-id line.
    expected.replace(expected.find(vcdClass), vcdClass.size(), "class=\"svcd\" version=\"1.0\"");
    const std::string appId = "    <application-id>CDI/CDI_VCD.APP;1</application-id>\r\n";
    expected.erase(expected.find(appId), appId.size());
    // Both SVCD and XSVCD map to the same svcd class.
    for (const char *type : {"SVCD", "XSVCD"}) {
        const MenuDiscText t = menuDiscXmlText(threeTitles(type));
        ASSERT_TRUE(t.ok) << t.error;
        EXPECT_EQ(t.text, expected) << type;
    }
}

TEST(MenuDiscXml, WhichChaptersBecomeEntryPoints)
{
    struct C {
        const char *what;
        std::vector<long long> chapters;
        double seconds;
        std::vector<long long> entries;
    };
    // Chapter times are in thousandths of a second against a length in seconds: a point is kept
    // when it is at least 1000 after the start and after the last point kept (2999 is only 999
    // after 2000), and it is dropped within a second of the end (19001 of 20000) or past it.
    const C cases[] = {
        {"a second from the start and from each other", {1000, 2000, 2999, 4000}, 20, {1000, 2000, 4000}},
        {"too near the start", {0, 999}, 20, {}},
        {"a second before the end, or past it", {18000, 19001, 25000}, 20, {18000}},
        {"out of order: only what lies after the last one kept", {5000, 3000, 8000}, 20, {5000, 8000}},
    };
    // Each case checks menuEntryPoints alone, without building a whole description.
    for (const C &c : cases)
        EXPECT_EQ(menuEntryPoints(c.chapters, c.seconds), c.entries) << c.what;

    // NTSC frame numbers: 300 frames are 10.01 s.
    MenuDiscInput in = threeTitles("VCD");
    in.format = VideoFormat::NTSC;
    // 300 frames at 30000/1001 per second are 300 × 1001 / 30000 = 10.01 s; PAL's whole seconds
    // are printed without decimals ("5").
    in.titles = {{"a.mpg", 20.0, "300\n"}};
    EXPECT_NE(menuDiscXmlText(in).text.find("<entry id=\"Chapter-0001-02\">10.01</entry>"), std::string::npos);
}

TEST(MenuDiscXml, NamesAreQuotedForXml)
{
    MenuDiscInput in = threeTitles("XVCD");
    // &, the double quote, < and > must all come out as entities in the src attribute.
    in.stillFile = "Tom & \"Jerry\" <menu>.mpg";
    const MenuDiscText t = menuDiscXmlText(in);
    EXPECT_NE(t.text.find("src=\"Tom &amp; &quot;Jerry&quot; &lt;menu&gt;.mpg\" id=\"Menu-Still\""), std::string::npos);
}

TEST(MenuDiscXml, InvalidValuesGiveNoDescription)
{
    struct C {
        const char *what;
        MenuDiscInput in;
        std::string error;
    };
    std::vector<C> cases;
    // Each case starts from the three titles and changes one value through cases.back() right
    // after it is pushed.
    cases.push_back({"no frame rate", threeTitles("VCD"), "Could Not Detect Frame Rate"});
    // An unknown format gives the bare frame-rate message, with no closing sentence.
    cases.back().in.format = VideoFormat::Other;
    cases.push_back({"DVD", threeTitles("DVD"),
                     "The encoding type \"DVD\" is not a Video CD type; no disc description was written."});
    cases.push_back({"no titles", threeTitles("VCD"),
                     "A disc with a menu holds 1 to 9 titles, not 0; no disc description was written."});
    cases.back().in.titles.clear();
    cases.push_back({"ten titles", threeTitles("VCD"),
                     "A disc with a menu holds 1 to 9 titles, not 10; no disc description was written."});
    // resize pads the three titles to ten with copies of "x.mpg", all otherwise valid.
    cases.back().in.titles.resize(10, {"x.mpg", 10.0, ""});
    cases.push_back(
        {"no length", threeTitles("VCD"), "Title 2 has no length in seconds; no disc description was written."});
    // Titles are named by their position counted from 1, so index 1 is "Title 2".
    cases.back().in.titles[1].seconds = 0;
    cases.push_back({"a cell time that is no frame number", threeTitles("VCD"),
                     "The cell times file holds \"1:00\", which is not a frame number; no disc description was "
                     "written."});
    // The offending line is quoted without its CR LF.
    cases.back().in.titles[2].cellTimes = "1:00\r\n";
    for (const C &c : cases) {
        const MenuDiscText t = menuDiscXmlText(c.in);
        EXPECT_FALSE(t.ok) << c.what;
        // A refusal returns no partial text.
        EXPECT_TRUE(t.text.empty()) << c.what;
        EXPECT_EQ(t.error, c.error) << c.what;
    }
}

TEST(MenuDiscXml, WritesTheFileAndLinksNamesBeyondAscii)
{
    const fs::path dir = testenv::freshDir("menu-xml");
    // The second name holds a non-ASCII letter, which decides which title gets a link.
    for (const char *name : {"Film_Menu.mpg", "Film_T01.mpg", "Fïlm_T02.mpg", "Film_T03.mpg"})
        std::ofstream(dir / name) << "mpeg";
    // Written as CELLTIMES_1.TXT but given below as CellTimes_1.txt, so the cell times file is
    // found without regard to case; its 125 frames give the entry at 5 s.
    std::ofstream(dir / "CELLTIMES_1.TXT", std::ios::binary) << "125\r\n";
    FakePlatform platform;
    MenuDiscFiles files;
    files.format = VideoFormat::PAL;
    files.type = EncoderType::VCD;
    files.encodingText = "VCD";
    files.xmlPath = (dir / "Film.xml").string();
    files.stillPath = (dir / "Film_Menu.mpg").string();
    // The third title is given as film_t03.MPG, and the output must use the name actually on disk.
    files.titles = {{(dir / "Film_T01.mpg").string(), 20.0, (dir / "CellTimes_1.txt").string()},
                    {(dir / "Fïlm_T02.mpg").string(), 8.0, ""},
                    {(dir / "film_t03.MPG").string(), 12.0, ""}};
    const MenuDiscResult r = writeMenuDiscXml(platform, files);
    ASSERT_TRUE(r.ok) << r.error;
    // Only the non-ASCII title gets a link: a hidden file named after its position (2) in the same
    // folder, whose target is the bare file name, not a full path.
    EXPECT_EQ(r.links, std::vector<std::string>{(dir / ".tarnwick-menu-2.mpg").string()});
    EXPECT_EQ(fs::read_symlink(dir / ".tarnwick-menu-2.mpg"), "Fïlm_T02.mpg");
    const std::string text = readFile(dir / "Film.xml");
    // An ASCII title keeps its full path in src, followed directly by its entry.
    EXPECT_NE(text.find("src=\"" + (dir / "Film_T01.mpg").string() +
                        "\" id=\"Chapter-0001-01\">\r\n"
                        "      <entry id=\"Chapter-0001-02\">5</entry>"),
              std::string::npos);
    // The linked title is named in src by the link's bare name.
    EXPECT_NE(text.find("src=\".tarnwick-menu-2.mpg\" id=\"Chapter-0002-01\""), std::string::npos);
    EXPECT_NE(text.find("src=\"" + (dir / "Film_T03.mpg").string() + "\" id=\"Chapter-0003-01\""), std::string::npos);

    // A missing title writes nothing and takes back the links made.
    fs::remove(dir / "Film.xml");
    // Both outputs of the first run are removed so the checks below can tell whether the failing
    // run recreated them.
    fs::remove(dir / ".tarnwick-menu-2.mpg");
    // The third title now names a file that does not exist, so the failure comes after the second
    // title's link would have been made.
    files.titles[2].mpegPath = (dir / "Film_T04.mpg").string();
    const MenuDiscResult missing = writeMenuDiscXml(platform, files);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "The file \"" + (dir / "Film_T04.mpg").string() + "\" does not exist; no disc description was written.");
    // On failure no links are reported, and the one made during the run is gone from disk.
    EXPECT_TRUE(missing.links.empty());
    EXPECT_FALSE(fs::exists(dir / "Film.xml"));
    EXPECT_FALSE(fs::is_symlink(dir / ".tarnwick-menu-2.mpg"));
    fs::remove_all(dir);
}
