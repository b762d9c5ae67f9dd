// SPDX-License-Identifier: GPL-3.0-or-later
// A disc with a menu, made with the tools as a run makes it: three titles of a generated disc
// ripped, served, their sound converted and encoded; the menu still made of a frame of each with
// its name; the description written; the image built by the real vcdxbuild. Then vcd-info shows
// the menu's selection list leading to the three tracks and the still, vcdxrip gives the three
// tracks back at their lengths, and the still on the disc shows the three names.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MenuStill/menu_picture.h"
#include "MenuStill/menu_still.h"
#include "e2e_support.h"
#include "encode/encoder_batch.h"
#include "image/cell_times.h"
#include "image/menu_disc_xml.h"
#include "support/real_platform.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
    int status = -1;
    std::string out;
};

// A tool of the application folder, with the run's private folder as TARNWICK_SCRATCH.
Tool runTool(const fs::path &program, const std::vector<std::string> &args, const fs::path &scratch = {},
             const fs::path &cwd = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    if (!scratch.empty())
        env.insert("TARNWICK_SCRATCH", QString::fromStdString(scratch.string()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!cwd.empty())
        p.setWorkingDirectory(QString::fromStdString(cwd.string()));
    QStringList a;
    for (const auto &s : args)
        a << QString::fromStdString(s);
    p.start(QString::fromStdString(program.string()), a);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString()};
}

struct TitleSpec {
    std::string titleSet; // "01"
    int chain;
    double seconds;
    std::string stream; // the audio stream's number
    std::string name;
};

// Three chains of the PAL disc: 20 s with chapters at 5, 10 and 15 s; 8 s; 12 s with LPCM sound.
const std::vector<TitleSpec> kTitles = {
    {"01", 1, 20.0, "0x80", "Red Fox"},
    {"01", 2, 8.0, "0x80", "Blue Whale"},
    {"02", 1, 12.0, "0xA0", "Green Frog"},
};

const char *kHeading = "Tarnwick test disc";

// A title ripped and made ready for the encoder, in a folder of its own.
struct Prepared {
    fs::path dir;
    std::string cellTimes;
};

class MenuDisc : public ::testing::TestWithParam<const char *> {
protected:
    static fs::path root;
    static std::vector<Prepared> prepared;
    static std::string failure;

    static bool haveTools()
    {
        for (const char *t : {"vStrip", "dvd2avi/dvd2avi", "BeSweet/besweet", "TMPGEnc/TMPGEnc",
                              "ChapterXtractor/ChapterXtractor", "MenuStill/MenuStill", "vcdimager/vcdxbuild"})
            if (!fs::exists(testenv::appDir() / t))
                return false;
        return fs::exists(testenv::disc("pal169"));
    }

    // Rip, frame server, audio and chapters of each title, once for both disc types.
    static void SetUpTestSuite()
    {
        if (!haveTools())
            return;
        root = testenv::freshDir("menu-disc");
        const fs::path app = testenv::appDir();
        const fs::path video = testenv::disc("pal169") / "VIDEO_TS";
        for (size_t i = 0; i < kTitles.size() && failure.empty(); ++i) {
            const TitleSpec &t = kTitles[i];
            Prepared p{root / ("title" + std::to_string(i + 1)), {}};
            fs::create_directories(p.dir);
            const fs::path ifo = video / ("VTS_" + t.titleSet + "_0.IFO");
            e2e::writeFile(p.dir / "vob.lst", (video / ("VTS_" + t.titleSet + "_1.VOB")).string() + "\r\n");
            const Tool rip =
                runTool(app / "vStrip",
                        {"@" + (p.dir / "vob.lst").string(), "-i" + ifo.string(), "-o" + (p.dir / "riped.vob").string(),
                         "-$1024", "-2!p" + std::to_string(t.chain), "0xE0", "0xBD", t.stream},
                        p.dir);
            const std::string vob = (p.dir / "riped_1.vob").string();
            e2e::writeFile(p.dir / "Riped.lst", vob + "\r\n");
            const Tool serve =
                runTool(app / "dvd2avi/dvd2avi", {"-ia=1", "-fo=0", "-cs=2", "-yr=2", "-tn=0", "-if=[" + vob + "]",
                                                  "-of=[" + (p.dir / "Riped").string() + "]", "-exit"});
            const Tool audio = runTool(app / "BeSweet/besweet",
                                       {"-core(", "-input", (p.dir / "Riped.lst").string(), "-substream", t.stream,
                                        "-output", (p.dir / "riped.wav").string(), "-2ch", ")", "-ssrc(", "--rate",
                                        "44100", "--normalize", ")", "-ota(", "-d", "auto", ")"});
            const Tool chapters =
                runTool(app / "ChapterXtractor/ChapterXtractor",
                        {ifo.string(), (p.dir / "chapters.txt").string(), "-p1", "-t" + std::to_string(t.chain + 1)});
            for (const auto &[what, tool] : std::map<std::string, Tool>{
                     {"rip", rip}, {"frame server", serve}, {"audio", audio}, {"chapters", chapters}})
                if (tool.status != 0)
                    failure += "title " + std::to_string(i + 1) + ": " + what + " failed: " + tool.out + "\n";
            p.cellTimes = tw::cellTimesText(e2e::readFile(p.dir / "chapters.txt"));
            prepared.push_back(p);
        }
    }

    static void TearDownTestSuite()
    {
        if (!root.empty())
            fs::remove_all(root);
    }
};

fs::path MenuDisc::root;
std::vector<Prepared> MenuDisc::prepared;
std::string MenuDisc::failure;

// The lists of the first playback control file vcd-info prints ("PSD[..] (LID[n] ...)" blocks),
// by list number: what they play and where their selections lead.
struct PbcList {
    std::string kind; // "selection list descriptor", ...
    std::string playItem;
    std::vector<int> selects;
};

std::map<int, PbcList> pbcLists(const std::string &info)
{
    std::map<int, PbcList> lists;
    const size_t start = info.find("/PSD.");
    const size_t end = info.find("-----", start);
    std::istringstream in(info.substr(start, end - start));
    const std::regex head(R"(PSD\[\d+\] \(LID\[(\d+)\] @0x[0-9a-f]+\): (.*))");
    const std::regex item(R"(play-item: (\w+\[\d+\]))");
    const std::regex ofs(R"(ofs\[\d+\]: LID\[(\d+)\])");
    std::string line;
    int current = 0;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, head)) {
            current = std::stoi(m[1]);
            lists[current].kind = m[2];
        } else if (current && std::regex_search(line, m, item)) {
            lists[current].playItem = m[1];
        } else if (current && std::regex_search(line, m, ofs)) {
            lists[current].selects.push_back(std::stoi(m[1]));
        }
    }
    return lists;
}

double seconds(const fs::path &file)
{
    const std::string s =
        e2e::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", e2e::q(file)});
    return s.empty() ? -1 : std::stod(s);
}

// The luma of video stream `stream` of the still, decoded by ffmpeg.
menustill::Picture decodedStill(const fs::path &segment, int stream, int width, int height)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", e2e::q(segment), "-map", "0:v:" + QString::number(stream), "-frames:v", "1",
                       "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    p.waitForFinished(120000);
    const QByteArray bytes = p.readAllStandardOutput();
    menustill::Picture pic;
    pic.width = width;
    pic.height = height;
    pic.y.assign(bytes.begin(), bytes.end());
    return pic;
}

// The share of picture elements in the titles' label areas that are text where the menu drawn
// with `names` has text (light against the dark ground), and ground where it has none.
double labelAgreement(const menustill::Picture &decoded, const std::vector<std::string> &names, int baseHeight)
{
    const int scale = decoded.width / menustill::kBaseWidth;
    menustill::MenuContent content{kHeading, names};
    const auto layout = menustill::menuLayout(int(names.size()), baseHeight, true);
    const menustill::Picture expected = menustill::menuBackground(content, layout, baseHeight, scale);
    long same = 0, all = 0;
    const int threshold = (menustill::kTextY + menustill::kGroundY) / 2;
    for (const auto &box : layout.titles) {
        const menustill::Rect r = menustill::scaled(box.label, scale);
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                same += (decoded.luma(x, y) > threshold) == (expected.luma(x, y) > threshold);
                ++all;
            }
    }
    return all ? double(same) / double(all) : 0;
}

} // namespace

TEST_P(MenuDisc, ThreeTitlesBehindAMenu)
{
    if (!haveTools())
        GTEST_SKIP() << "needs the application folder's tools and the generated discs";
    ASSERT_TRUE(failure.empty()) << failure;
    const std::string type = GetParam();
    const bool vcd = type == "VCD";
    const fs::path app = testenv::appDir();
    const fs::path out = root / type;
    fs::create_directories(out);

    // Each title encoded by the encoder from a batch list of its own.
    tw::MenuDiscFiles files;
    files.format = tw::VideoFormat::PAL;
    files.type = tw::ParseEncoderType(type);
    files.encodingText = type;
    files.xmlPath = (out / "Film.xml").string();
    files.stillPath = (out / "Film_Menu.mpg").string();
    std::vector<std::string> still = {"--type", type, "--format", "PAL", "--heading", kHeading, "-o", files.stillPath};
    for (size_t i = 0; i < kTitles.size(); ++i) {
        const Prepared &p = prepared[i];
        tw::EncoderBatchInput in;
        in.type = files.type.value_or(tw::EncoderType::VCD);
        in.chainSeconds = kTitles[i].seconds;
        in.split = tw::FileSplit::Min74;
        in.format = tw::VideoFormat::PAL;
        in.videoSource = (p.dir / "Riped.d2v").string();
        in.audioSource = (p.dir / "riped.wav").string();
        const std::string base = (out / ("Film_T0" + std::to_string(i + 1))).string();
        in.outputBase = base;
        const fs::path scratch = out / ("scratch" + std::to_string(i + 1));
        fs::create_directories(scratch);
        ASSERT_TRUE(tw::writeEncoderBatchFile(in, tw::encoderBatchPath(scratch.string())).written);
        const Tool enc = runTool(app / "TMPGEnc/TMPGEnc", {"/Batch", "/Close"}, scratch);
        ASSERT_EQ(enc.status, 0) << enc.out;
        e2e::writeFile(out / ("CellTimes_" + std::to_string(i + 1) + ".txt"), p.cellTimes);
        files.titles.push_back(
            {base + ".mpg", kTitles[i].seconds, (out / ("CellTimes_" + std::to_string(i + 1) + ".txt")).string()});
        // The title's picture a third of the way in.
        for (const std::string &a : {base + ".mpg", std::to_string(kTitles[i].seconds / 3), kTitles[i].name})
            still.push_back(a);
    }
    const Tool menu = runTool(app / "MenuStill/MenuStill", still);
    ASSERT_EQ(menu.status, 0) << menu.out;
    EXPECT_NE(menu.out.find("progress: 100%"), std::string::npos);

    testenv::RealPlatform platform;
    const tw::MenuDiscResult xml = tw::writeMenuDiscXml(platform, files);
    ASSERT_TRUE(xml.ok) << xml.error;
    const Tool build =
        runTool(app / "vcdimager/vcdxbuild",
                {files.xmlPath, "-c" + (out / "Film.cue").string(), "-b" + (out / "Film.bin").string()}, {}, out);
    ASSERT_EQ(build.status, 0) << build.out;
    // vcdxbuild's only remark: the publisher id holds lower-case letters.
    std::istringstream warnings(build.out);
    for (std::string line; std::getline(warnings, line);) {
        if (line.find("WARN") != std::string::npos || line.find("ERROR") != std::string::npos) {
            EXPECT_NE(line.find("fails a-character constraint"), std::string::npos) << line;
        }
    }

    // The menu's selection list: the still, and keys 1 to 3 leading to the lists that play the
    // three tracks from their starts.
    const std::string info = e2e::run("vcd-info", {"-B", "--cue-file=" + e2e::q(out / "Film.cue")});
    EXPECT_EQ(e2e::entryCount(out / "Film.cue"), 6) << info; // three tracks, three chapters of title 1
    const auto lists = pbcLists(info);
    ASSERT_TRUE(lists.count(1)) << info;
    EXPECT_EQ(lists.at(1).kind, "selection list descriptor");
    EXPECT_EQ(lists.at(1).playItem, "SEGMENT[0]");
    ASSERT_EQ(lists.at(1).selects.size(), 3u) << info;
    for (int k = 0; k < 3; ++k) {
        const int target = lists.at(1).selects[size_t(k)];
        ASSERT_TRUE(lists.count(target)) << info;
        EXPECT_EQ(lists.at(target).playItem, "SEQUENCE[" + std::to_string(k) + "]") << "key " << k + 1;
    }
    EXPECT_NE(info.find(vcd ? "video: PAL still (lo+hires)" : "video: PAL still,"), std::string::npos) << info;

    // The tracks come back at their titles' lengths, and the still with it.
    const fs::path rip = out / "rip";
    fs::create_directories(rip);
    const Tool back =
        runTool("vcdxrip", {"-b", (out / "Film.bin").string(), "-c", (out / "Film.cue").string()}, {}, rip);
    ASSERT_EQ(back.status, 0) << back.out;
    for (size_t i = 0; i < kTitles.size(); ++i) {
        const double s = seconds(rip / ("avseq0" + std::to_string(i + 1) + ".mpg"));
        EXPECT_NEAR(s, kTitles[i].seconds, std::max(1.0, kTitles[i].seconds * 0.02)) << "track " << i + 1;
    }
    EXPECT_EQ(e2e::videoOf(rip / "item0001.mpg"), vcd ? "mpeg1video,352,288,25/1" : "mpeg2video,704,576,25/1");

    // The still shows the three names (and not others).
    // The high resolution picture: the second stream on a Video CD, the only one on a Super Video CD.
    const menustill::Picture shown = decodedStill(rip / "item0001.mpg", vcd ? 1 : 0, 704, 576);
    ASSERT_EQ(shown.y.size(), size_t(704 * 576));
    std::vector<std::string> names;
    names.reserve(kTitles.size());
    for (const auto &t : kTitles)
        names.push_back(t.name);
    EXPECT_GT(labelAgreement(shown, names, 288), 0.99);
    EXPECT_LT(labelAgreement(shown, {"Grey Owl", "Black Cat", "White Dove"}, 288), 0.95);

    // The picture for the documentation: TARNWICK_MENU_STILL_PNG=docs/menu-still.png.
    const std::string png = testenv::var("TARNWICK_MENU_STILL_PNG");
    if (vcd && !png.empty())
        e2e::run("ffmpeg", {"-v", "error", "-y", "-i", e2e::q(rip / "item0001.mpg"), "-map", "0:v:1", "-frames:v", "1",
                            QString::fromStdString(png)});
}

INSTANTIATE_TEST_SUITE_P(Types, MenuDisc, ::testing::Values("VCD", "SVCD"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });
