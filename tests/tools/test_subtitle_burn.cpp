// SPDX-License-Identifier: GPL-3.0-or-later
// Subtitles through the tools as a run drives them, on the generated discs "subs" (PAL 16:9) and
// "subsfilm" (NTSC film with 3:2 flags): vStrip's rip with -s, dvd2avi with -sub and -rip, and
// TMPGEnc with the batch list the program writes. Every output picture is decoded with ffmpeg and
// each unit's place is looked at: its rectangle must be there exactly while the unit is shown.
#include "common/d2v.h"
#include "encode/encoder_batch.h"
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double distance(const Rgb &a, const Rgb &b)
{
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// The units of both discs (tests/discs/make-test-discs.sh): stream, display interval in seconds
// from the film's start, forced, colour, and rectangle on a 720x576 picture (rows x 480/576 on the
// NTSC disc). The striped unit shows green and dark green side by side: their mean.
struct Unit {
    const char *lang;
    double from, to;
    bool forced;
    Rgb colour;
    int x, y, w, h;
};
const Unit kUnits[] = {
    {"en", 1.00, 3.00, false, {255, 0, 0}, 40, 40, 160, 80},
    {"en", 4.00, 7.00, true, {0, 175, 0}, 280, 40, 400, 96},
    {"en", 9.00, 10.00, false, {255, 255, 0}, 40, 320, 160, 80},
    {"en", 12.00, 14.00, true, {255, 255, 255}, 520, 320, 160, 80},
    {"fr", 2.00, 5.00, true, {0, 0, 255}, 40, 180, 160, 80},
    {"fr", 8.00, 11.00, false, {255, 0, 255}, 280, 460, 160, 80},
    {"fr", 13.00, 15.00, false, {0, 255, 255}, 520, 180, 160, 80},
};
const Rgb kGrey{128, 128, 128};

// Output pictures are looked at scaled to this size (area averaging).
constexpr int kLookW = 176, kLookH = 144;

struct Disc {
    std::string name;
    bool pal;
    bool wide; // 16:9
};

struct Output {
    int width, height;
    double rate; // pictures a second as decoded (coded pictures, without repeated fields)
};

// Where a rectangle of the 720-wide source picture lands in the output picture scaled to
// kLookW x kLookH: the source kept in proportion, a 16:9 source letterboxed in a 4:3 picture.
struct Box {
    int x0, y0, x1, y1; // inclusive, the inner half of the rectangle
};
Box placeBox(const Unit &u, const Disc &d, const Output &o)
{
    const double lines = d.pal ? 576 : 480;
    const double shown = d.wide ? o.height * 0.75 : o.height; // the picture's height in the output
    const double top = (o.height - shown) / 2;
    const double y = u.y * lines / 576, h = u.h * lines / 576;
    const double sx = double(kLookW) / 720, sy = double(kLookH) / o.height;
    const double x0 = u.x * sx, x1 = (u.x + u.w) * sx;
    const double y0 = (top + y * shown / lines) * sy, y1 = (top + (y + h) * shown / lines) * sy;
    const double mx = (x1 - x0) / 4, my = (y1 - y0) / 4;
    return {int(std::ceil(x0 + mx)), int(std::ceil(y0 + my)), int(std::floor(x1 - mx)), int(std::floor(y1 - my))};
}

Rgb meanOf(const std::string &frames, size_t frame, const Box &b)
{
    Rgb m;
    int n = 0;
    const size_t base = frame * kLookW * kLookH * 3;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const auto *p = reinterpret_cast<const uint8_t *>(frames.data() + base + (size_t(y) * kLookW + x) * 3);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

class SubtitleBurn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = testenv::freshDir("subtitle-burn");
        fs::create_directories(dir_ / "scratch");
        const auto r = tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=44100:duration=17", "-ac", "2", "-c:a",
                                      "pcm_s16le", (dir_ / "riped.wav").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string tool(const std::string &name) { return (testenv::appDir() / name).string(); }

    // vStrip's rip of chain 1 with the subtitle choice `sub` ("" for no -s) and the audio `audio`.
    static tooltest::RunResult rip(const std::string &disc, const std::string &name, const std::string &sub,
                                   const std::vector<std::string> &audio = {"0xBD", "0x80"})
    {
        const fs::path vts = testenv::disc(disc) / "VIDEO_TS";
        std::vector<std::string> argv{tool("vStrip"), "-i" + (vts / "VTS_01_0.IFO").string(),
                                      "-o" + (dir_ / (name + ".vob")).string(), "-$1024"};
        if (!sub.empty())
            argv.push_back("-s" + sub);
        argv.insert(argv.end(), {"-2!p1", "0xE0"});
        argv.insert(argv.end(), audio.begin(), audio.end());
        return tooltest::run(argv, {"TARNWICK_SCRATCH=" + (dir_ / "scratch").string()});
    }

    // dvd2avi as the run starts it, with -sub=<sub> -rip=[<rip project>] when `sub` is given.
    static tooltest::RunResult index(const std::vector<fs::path> &vobs, const std::string &base, int fo,
                                     const std::string &sub, const std::string &ripProject)
    {
        std::string list;
        for (const auto &v : vobs)
            list += (list.empty() ? "" : ",") + v.string();
        std::vector<std::string> argv{tool("dvd2avi/dvd2avi"),
                                      "-ia=1",
                                      "-fo=" + std::to_string(fo),
                                      "-cs=2",
                                      "-yr=2",
                                      "-tn=0",
                                      "-if=[" + list + "]",
                                      "-of=[" + (dir_ / base).string() + "]"};
        if (!sub.empty())
            argv.insert(argv.end(), {"-sub=" + sub, "-rip=[" + (dir_ / (ripProject + ".d2v")).string() + "]"});
        argv.push_back("-exit");
        return tooltest::run(argv);
    }

    // The batch list the program writes for `type` on the project, and TMPGEnc run on it.
    static tw::EncoderBatchPlan encode(const std::string &type, const Disc &disc, const std::string &d2v,
                                       const std::string &outputBase, int cdCount = 1)
    {
        tw::EncoderBatchInput in;
        in.type = tw::ParseEncoderType(type).value_or(tw::EncoderType::VCD);
        in.chainSeconds = 16;
        in.split = tw::FileSplit::None;
        in.cdCount = cdCount;
        in.videoKbits = 2000;
        in.audioKbits = 224;
        in.format = disc.pal ? tw::VideoFormat::PAL : tw::VideoFormat::NTSC;
        in.videoSource = (dir_ / (d2v + ".d2v")).string();
        in.audioSource = (dir_ / "riped.wav").string();
        in.outputBase = (dir_ / outputBase).string();
        in.aspectRatio = disc.wide ? "3" : "12";
        in.motionSearchSpeed = "MPEGVideoEncoder_MotionSearchSpeed_Fast";
        tw::EncoderBatchPlan plan = tw::planEncoderBatch(in);
        EXPECT_TRUE(plan.error.empty()) << plan.error;
        std::ofstream(dir_ / "scratch/CurrentBatch.tbe", std::ios::binary) << tw::encoderBatchText(in, plan);
        const auto r = tooltest::run({tool("TMPGEnc/TMPGEnc"), "/Batch", "/Close"},
                                     {"TARNWICK_SCRATCH=" + (dir_ / "scratch").string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return plan;
    }

    // Every picture of `mpg` as coded (repeated fields not shown twice), scaled to kLookW x kLookH.
    static std::string pictures(const std::string &mpg)
    {
        return tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", mpg, "-map", "0:v", "-fps_mode",
                              "passthrough", "-vf", "scale=176:144:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24",
                              "-"})
            .out;
    }

    // Checks each picture of `mpg`, whose first picture is second `start` of the film, against
    // the units `shown` (every other unit must never appear): the unit's rectangle carries its
    // colour from its first to its last picture (within one picture), and grey elsewhere.
    static void check(const std::string &mpg, const Disc &disc, const Output &o, double start,
                      const std::vector<const Unit *> &shown)
    {
        SCOPED_TRACE(mpg);
        const std::string frames = pictures(mpg);
        const size_t count = frames.size() / (kLookW * kLookH * 3);
        ASSERT_GT(count, size_t(o.rate * 2));
        for (const Unit &u : kUnits) {
            SCOPED_TRACE(std::string(u.lang) + " unit from " + std::to_string(u.from) + " s");
            const bool expected = std::find(shown.begin(), shown.end(), &u) != shown.end();
            const Box box = placeBox(u, disc, o);
            // The pictures whose start lies in the display interval.
            const double first = std::ceil((u.from - start) * o.rate - 1e-6);
            const double last = std::ceil((u.to - start) * o.rate - 1e-6) - 1;
            int seenFirst = -1, seenLast = -1, wrong = 0;
            for (size_t f = 0; f < count; ++f) {
                const Rgb m = meanOf(frames, f, box);
                const bool carries = distance(m, u.colour) < 70;
                const bool grey = distance(m, kGrey) < 30;
                if (carries) {
                    if (seenFirst < 0)
                        seenFirst = int(f);
                    seenLast = int(f);
                }
                const bool inside = double(f) >= first + 1 && double(f) <= last - 1;
                const bool outside = double(f) < first - 1 || double(f) > last + 1;
                if ((expected && inside && !carries) || ((!expected || outside) && !grey)) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "picture " << f << ": (" << m.r << ", " << m.g << ", " << m.b << ")"
                                      << (expected && inside ? " lacks the unit" : " is not the plain picture");
                }
            }
            if (expected && last >= 0 && first < double(count)) {
                EXPECT_NEAR(seenFirst, std::max(0.0, first), 1.0);
                EXPECT_NEAR(seenLast, std::min(double(count) - 1, last), 1.0);
            }
        }
    }

    static std::vector<const Unit *> units(const char *lang, bool forcedOnly)
    {
        std::vector<const Unit *> v;
        for (const Unit &u : kUnits)
            if (std::string(u.lang) == lang && (u.forced || !forcedOnly))
                v.push_back(&u);
        return v;
    }

    static fs::path dir_;
};

fs::path SubtitleBurn::dir_;

const Disc kPal{"subs", true, true};
const Disc kFilm{"subsfilm", false, false};

} // namespace

TEST_F(SubtitleBurn, RipRecordsPaletteStreamsAndUnitsAndWithoutTheOptionIsUnchanged)
{
    ASSERT_EQ(rip("subs", "plain", "").exitCode, 0);
    ASSERT_EQ(rip("subs", "none", "none").exitCode, 0);
    ASSERT_EQ(rip("subs", "all", "forced").exitCode, 0);
    // Without -s (or with -snone) the rip keeps no subpicture packet and its files are unchanged.
    EXPECT_EQ(tooltest::readAll(dir_ / "plain_1.vob"), tooltest::readAll(dir_ / "none_1.vob"));
    std::string none = tooltest::readAll(dir_ / "none.d2v");
    none.replace(none.find("none_1.vob"), 4, "plain");
    EXPECT_EQ(tooltest::readAll(dir_ / "plain.d2v"), none);
    EXPECT_EQ(tooltest::readAll(dir_ / "plain.d2v").find("Subpicture"), std::string::npos);
    const auto probe = [](const fs::path &f) {
        return tooltest::run({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                              f.string()})
            .out;
    };
    EXPECT_EQ(probe(dir_ / "plain_1.vob").find("dvd_subtitle"), std::string::npos);
    EXPECT_NE(probe(dir_ / "all_1.vob").find("dvd_subtitle"), std::string::npos);

    tw::d2v::Project p;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dir_ / "all.d2v", p, error)) << error;
    // The palette lsdvd reads from the same chain.
    const std::string lsdvd = tooltest::run({"/usr/bin/lsdvd", "-t", "1", "-P", testenv::disc("subs").string()}).out;
    std::string palette;
    for (uint32_t c : p.subtitles.palette) {
        char b[8];
        std::snprintf(b, sizeof b, "%06x ", c);
        palette += b;
    }
    EXPECT_NE(lsdvd.find("Palette: " + palette), std::string::npos) << lsdvd;
    ASSERT_EQ(p.subtitles.streams.size(), 2u);
    const auto &en = p.subtitles.streams[0], &fr = p.subtitles.streams[1];
    EXPECT_EQ(std::make_tuple(en.index, en.id, en.language, en.units, en.forced), std::make_tuple(0, 0x20, "en", 4, 2));
    EXPECT_EQ(std::make_tuple(fr.index, fr.id, fr.language, fr.units, fr.forced), std::make_tuple(1, 0x21, "fr", 3, 1));
    EXPECT_EQ(p.subtitles.audioLanguage, "en");
    EXPECT_TRUE(p.subtitles.choice.empty());

    // A chosen stream alone is kept; a stream the chain lacks is refused.
    ASSERT_EQ(rip("subs", "one", "1").exitCode, 0);
    ASSERT_TRUE(tw::d2v::readProject(dir_ / "one.d2v", p, error)) << error;
    ASSERT_EQ(p.subtitles.streams.size(), 1u);
    EXPECT_EQ(p.subtitles.streams[0].id, 0x21);
    EXPECT_EQ(p.subtitles.streams[0].units, 3);
    const auto bad = rip("subs", "bad", "2");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("there is no stream 2"), std::string::npos) << bad.err;
}

TEST_F(SubtitleBurn, ForcedOnlyFollowsTheAudiosLanguage)
{
    struct Case {
        std::vector<std::string> audio;
        int burnId;
        size_t units;
    } cases[] = {
        {{"0xBD", "0x80"}, 0x20, 2}, // English sound: the English stream's two forced units
        {{"0xC0"}, 0x21, 1},         // French sound: the French stream's one, though English has more
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.audio.back());
        ASSERT_EQ(rip("subs", "lang", "forced", c.audio).exitCode, 0);
        const auto r = index({dir_ / "lang_1.vob"}, "LangRiped", 0, "forced", "lang");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        tw::d2v::Project p;
        std::string error;
        ASSERT_TRUE(tw::d2v::readProject(dir_ / "LangRiped.d2v", p, error)) << error;
        EXPECT_EQ(p.subtitles.choice, "forced");
        EXPECT_EQ(p.subtitles.burnId, c.burnId);
        EXPECT_EQ(p.subtitles.units.size(), c.units);
        for (const auto &u : p.subtitles.units)
            EXPECT_TRUE(u.forced);
    }
    // A rip without subpicture streams: "Forced only" finds none and says so; nothing to burn.
    ASSERT_EQ(rip("pal169", "nosubs", "forced").exitCode, 0);
    const auto r = index({dir_ / "nosubs_1.vob"}, "NoRiped", 0, "forced", "nosubs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("dvd2avi: no subtitle stream has forced units: no subtitles are burned in"), std::string::npos)
        << r.out;
    tw::d2v::Project p;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dir_ / "NoRiped.d2v", p, error)) << error;
    EXPECT_EQ(p.subtitles.burnId, 0);
    EXPECT_TRUE(p.subtitles.units.empty());
}

TEST_F(SubtitleBurn, EachUnitIsBurnedForItsDisplayIntervalOnPalAndFilm)
{
    struct Case {
        const char *type;
        Disc disc;
        const char *sub;
        const char *lang;
        bool forcedOnly;
        Output output;
    } cases[] = {
        {"VCD", kPal, "0", "en", false, {352, 288, 25}},
        {"SVCD", kPal, "1", "fr", false, {480, 576, 25}},
        {"VCD", kFilm, "forced", "en", true, {352, 240, 30000 / 1001.0}},
        {"SVCD", kFilm, "1", "fr", false, {480, 480, 24000 / 1001.0}}, // the film pictures, 3:2 flags
        {"XVCD", kFilm, "0", "en", false, {352, 240, 30000 / 1001.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.disc.name + " -s" + c.sub);
        const std::string name = std::string(c.type) + "_" + c.disc.name + "_" + c.sub;
        ASSERT_EQ(rip(c.disc.name, name, c.sub).exitCode, 0);
        const bool film = !c.disc.pal && std::string(c.type).find("SVCD") != std::string::npos;
        const auto r = index({dir_ / (name + "_1.vob")}, name + "_Riped", film ? 1 : 0, c.sub, name);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto plan = encode(c.type, c.disc, name + "_Riped", name);
        ASSERT_EQ(plan.jobs.size(), 1u);
        check(plan.jobs[0].outputFile, c.disc, c.output, 0, units(c.lang, c.forcedOnly));
    }
}

// "Forced only" in an XVCD of two parts, from a project whose VOB data is cut into two files in the
// middle of the striped unit's packets: each part shows the forced units at their times.
TEST_F(SubtitleBurn, SplitFilmAndUnitsAcrossVobFiles)
{
    ASSERT_EQ(rip("subs", "split", "forced").exitCode, 0);
    ASSERT_EQ(index({dir_ / "split_1.vob"}, "Whole", 0, "forced", "split").exitCode, 0);
    tw::d2v::Project whole;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dir_ / "Whole.d2v", whole, error)) << error;
    ASSERT_EQ(whole.subtitles.units.size(), 2u);
    // The striped unit's first packet in the first file, the rest in the second.
    const uint64_t cut = whole.subtitles.units[0].offset + 2048;
    const std::string bytes = tooltest::readAll(dir_ / "split_1.vob");
    std::ofstream(dir_ / "cut_1.vob", std::ios::binary) << bytes.substr(0, cut);
    std::ofstream(dir_ / "cut_2.vob", std::ios::binary) << bytes.substr(cut);
    ASSERT_EQ(index({dir_ / "cut_1.vob", dir_ / "cut_2.vob"}, "Cut", 0, "forced", "split").exitCode, 0);
    tw::d2v::Project p;
    ASSERT_TRUE(tw::d2v::readProject(dir_ / "Cut.d2v", p, error)) << error;
    ASSERT_EQ(p.subtitles.units.size(), 2u);
    EXPECT_EQ(p.subtitles.units[0].file, 0);

    const auto plan = encode("XVCD", kPal, "Cut", "Split", 2);
    ASSERT_EQ(plan.jobs.size(), 2u);
    for (const auto &part : plan.jobs)
        check(part.outputFile, kPal, {352, 288, 25}, double(part.startTime), units("en", true));
}

// "DVD": the streams are not burned in; dvd2avi given only the rip's project records them, and
// ifoedit.bat authors them selectable with their languages and the chain's palette.
TEST_F(SubtitleBurn, DvdAuthoringKeepsTheStreamsSelectable)
{
    const fs::path dvd = dir_ / "dvd";
    fs::create_directories(dvd);
    ASSERT_EQ(rip("subs", "dvd/riped", "all").exitCode, 0);
    const std::string vob = (dvd / "riped_1.vob").string();
    for (const auto &[out, stream] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Riped.m2v", {"0xE0"}}, {"Riped.ac3", {"0xBD", "0x80"}}}) {
        std::vector<std::string> argv{tool("vStrip"), vob, "-!do" + (dvd / out).string()};
        argv.insert(argv.end(), stream.begin(), stream.end());
        ASSERT_EQ(tooltest::run(argv).exitCode, 0) << out;
    }
    const auto r =
        tooltest::run({tool("dvd2avi/dvd2avi"), "-ia=1", "-fo=0", "-if=[" + vob + "]",
                       "-of=[" + (dvd / "Riped").string() + "]", "-rip=[" + (dvd / "riped.d2v").string() + "]"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    tw::d2v::Project p;
    std::string error;
    ASSERT_TRUE(tw::d2v::readProject(dvd / "Riped.d2v", p, error)) << error;
    EXPECT_EQ(p.subtitles.streams.size(), 2u);
    EXPECT_TRUE(p.subtitles.choice.empty());
    EXPECT_TRUE(p.subtitles.units.empty());
    std::ofstream(dvd / "Riped.lst", std::ios::binary) << vob << "\r\n";
    const auto authored =
        tooltest::run({tool("ifoedit/ifoedit.bat"), (dvd / "Riped.m2v").string(), (dvd / "Riped.ac3").string(),
                       (dvd / "Riped.lst").string(), (dvd / "Riped.d2v").string()});
    ASSERT_EQ(authored.exitCode, 0) << authored.err;
    const std::string lsdvd = tooltest::run({"/usr/bin/lsdvd", "-t", "1", "-s", "-P", dvd.string()}).out;
    EXPECT_NE(lsdvd.find("Subpictures: 02"), std::string::npos) << lsdvd;
    EXPECT_NE(lsdvd.find("Language: en - English, Content: Undefined, Stream id: 0x20"), std::string::npos);
    EXPECT_NE(lsdvd.find("Language: fr - Francais, Content: Undefined, Stream id: 0x21"), std::string::npos);
    EXPECT_NE(lsdvd.find("Palette: 51ef5b 296ef0 405d64 912236"), std::string::npos);
    // every unit is there, each stream's as the rip held it
    const std::string packets =
        tooltest::run({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                       "packet=stream_index", "-of", "csv=p=0", (dvd / "VIDEO_TS/VTS_01_1.VOB").string()})
            .out;
    EXPECT_EQ(std::count(packets.begin(), packets.end(), '\n'), 7);
}
