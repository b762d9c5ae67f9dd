// SPDX-License-Identifier: GPL-3.0-or-later
// Subpicture units (control sequences and run-length pixels), the project's subtitle lines, the
// "Forced only" rule and the blending of a unit into a picture.
#include "TMPGEnc/subtitle_burn.h"
#include "common/d2v.h"
#include "common/subpicture.h"
#include "common/subtitle_choice.h"
#include "support/test_env.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Run-length codes of one line, as a DVD encoder writes them: the shortest code for each run,
// a run that reaches the end of the line as "rest of line", then padding to a whole byte.
void encodeLine(const uint8_t *values, int width, std::vector<uint8_t> &nibbles)
{
    // Each pass codes one run of equal values starting at x; the run stops at the end of the line
    // or at 255 pixels, so a longer stretch becomes several codes.
    for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && values[x + run] == values[x] && run < 255)
            ++run;
        // A run longer than three that ends the line is coded with a zero length, leaving only the
        // two value bits (0..3). Any other run puts its length above the value: a run of 20 of
        // value 1 gives 0x51, and a run of 2 of value 3 gives 0xB. A final run of 1..3 pixels
        // still carries its length.
        const unsigned v = (x + run == width && run > 3) ? values[x] : (unsigned(run) << 2) | values[x];
        // The nibble count follows the value: 1 for runs 1..3, 2 for runs 4..15, 3 for runs 16..63
        // and 4 for runs 64..255. Rest of line, the only value below 0x4, takes 4 nibbles: three
        // zeros, then the value.
        const int count = v < 0x4 ? 4 : v < 0x10 ? 1 : v < 0x40 ? 2 : v < 0x100 ? 3 : 4;
        // The highest nibble goes first, so the leading zeros tell a reader how long the code is;
        // 0x51 is written 0, 5, 1.
        for (int k = count - 1; k >= 0; --k)
            nibbles.push_back(uint8_t((v >> (4 * k)) & 15));
        x += run;
    }
    // One vector collects every line of a field, and each line leaves it even. An odd size here
    // therefore means this line ended mid-byte, and the zero makes the next line start on a byte.
    if (nibbles.size() & 1)
        nibbles.push_back(0);
}

std::vector<uint8_t> packNibbles(const std::vector<uint8_t> &n)
{
    std::vector<uint8_t> b;
    // Nibbles are paired high then low; an odd last nibble would be dropped, which the padding in
    // encodeLine prevents.
    for (size_t i = 0; i + 1 < n.size(); i += 2)
        b.push_back(uint8_t(n[i] << 4 | n[i + 1]));
    return b;
}

struct UnitSpec {
    int x1 = 10, y1 = 20, width = 7, height = 5;
    bool forced = false;
    int stopDelay = 176; // -1: no stop sequence
    // Each pair of bytes holds four nibbles, the entry for value 3 in the high nibble of the first
    // byte and the entry for value 0 in the low nibble of the second. The defaults read back as
    // colours {0,1,2,3} and alphas {0,4,8,15}.
    uint8_t colours[2] = {0x32, 0x10}, alphas[2] = {0xF8, 0x40};
};

// A whole unit showing `pixels` (width x height values 0..3).
std::vector<uint8_t> makeUnit(const UnitSpec &s, const std::vector<uint8_t> &pixels)
{
    // Even lines are coded into the top field's data and odd lines into the bottom's.
    std::vector<uint8_t> top, bottom;
    for (int y = 0; y < s.height; ++y)
        encodeLine(pixels.data() + size_t(y) * size_t(s.width), s.width, (y & 1) ? bottom : top);
    // The four header bytes (the unit's size, then the offset of the first control sequence) are
    // reserved here and filled in last, once both are known.
    std::vector<uint8_t> u(4);
    const int topOffset = 4;
    const auto t = packNibbles(top), b = packNibbles(bottom);
    u.insert(u.end(), t.begin(), t.end());
    const int bottomOffset = int(u.size());
    u.insert(u.end(), b.begin(), b.end());
    // The control sequences follow the pixel data of both fields.
    const int first = int(u.size());
    // The first sequence is 24 bytes, the same as seq below: delay and next pointer (4), start
    // command (1), colours (3), contrast (3), area (7), field offsets (5) and 0xFF (1). The stop
    // sequence begins right after it.
    const int second = first + 4 + 1 + 3 + 3 + 7 + 5 + 1;
    // Area ends are inclusive, so x1 10 with width 7 gives x2 16.
    const int x2 = s.x1 + s.width - 1, y2 = s.y1 + s.height - 1;
    // The start delay is 0, and the next pointer names the stop sequence, or this sequence itself
    // when it is the last. A forced unit starts with 0x00 instead of 0x01. The area packs two
    // 12-bit coordinates into three bytes: x1 10 and x2 16 give 0x00 0xA0 0x10.
    const std::vector<uint8_t> seq = {0,
                                      0,
                                      uint8_t((s.stopDelay >= 0 ? second : first) >> 8),
                                      uint8_t(s.stopDelay >= 0 ? second : first),
                                      uint8_t(s.forced ? 0x00 : 0x01),
                                      0x03,
                                      s.colours[0],
                                      s.colours[1],
                                      0x04,
                                      s.alphas[0],
                                      s.alphas[1],
                                      0x05,
                                      uint8_t(s.x1 >> 4),
                                      uint8_t((s.x1 & 15) << 4 | x2 >> 8),
                                      uint8_t(x2),
                                      uint8_t(s.y1 >> 4),
                                      uint8_t((s.y1 & 15) << 4 | y2 >> 8),
                                      uint8_t(y2),
                                      0x06,
                                      uint8_t(topOffset >> 8),
                                      uint8_t(topOffset),
                                      uint8_t(bottomOffset >> 8),
                                      uint8_t(bottomOffset),
                                      0xFF};
    u.insert(u.end(), seq.begin(), seq.end());
    // The stop sequence points to itself as the last one and holds only the stop command 0x02.
    if (s.stopDelay >= 0) {
        const std::vector<uint8_t> stop = {
            uint8_t(s.stopDelay >> 8), uint8_t(s.stopDelay), uint8_t(second >> 8), uint8_t(second), 0x02, 0xFF};
        u.insert(u.end(), stop.begin(), stop.end());
    }
    // For the default unit with every value 2, each line is one two-byte rest-of-line code. That
    // gives 6 top bytes and 4 bottom bytes, first 14, second 38 and a size of 44.
    u[0] = uint8_t(u.size() >> 8);
    u[1] = uint8_t(u.size());
    u[2] = uint8_t(first >> 8);
    u[3] = uint8_t(first);
    return u;
}

} // namespace

TEST(Subpicture, ControlSequencesGiveTimesColoursAreaAndForcedStart)
{
    UnitSpec s;
    s.forced = true;
    const std::vector<uint8_t> pixels(size_t(s.width * s.height), 1);
    const auto unit = makeUnit(s, pixels);
    spu::Control c;
    ASSERT_TRUE(spu::readControl(unit.data(), unit.size(), c));
    EXPECT_TRUE(c.shown);
    EXPECT_TRUE(c.forced);
    EXPECT_EQ(c.startDelay, 0);
    EXPECT_EQ(c.stopDelay, 176);
    EXPECT_EQ(c.x1, 10);
    EXPECT_EQ(c.width(), 7);
    EXPECT_EQ(c.y1, 20);
    EXPECT_EQ(c.height(), 5);
    // colours 0x32 0x10: values 3 2 1 0 take entries 3 2 1 0; contrast 0xF8 0x40
    EXPECT_EQ(std::vector<int>(c.colour, c.colour + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(c.alpha, c.alpha + 4), (std::vector<int>{0, 4, 8, 15}));

    // Here the same pixels have neither a forced start nor a stop sequence; a unit that never
    // stops reads as stopDelay -1.
    s.forced = false;
    s.stopDelay = -1;
    const auto plain = makeUnit(s, pixels);
    ASSERT_TRUE(spu::readControl(plain.data(), plain.size(), c));
    EXPECT_FALSE(c.forced);
    EXPECT_EQ(c.stopDelay, -1);
}

TEST(Subpicture, DamagedControlSequencesAreRefused)
{
    const UnitSpec s;
    const auto good = makeUnit(s, std::vector<uint8_t>(size_t(s.width * s.height), 2));
    // In the default unit, first is 14 and the size is 44. The cases make byte 1 read 45 and push
    // first past the end with byte 2. Byte 18 is the first command. Byte 17 is the low byte of the
    // next pointer, whose high byte is 0 here, so the pointer becomes 0, before the sequence.
    struct Case {
        const char *what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"size that is not the unit's", 1, uint8_t(good[1] + 1)},
        {"first sequence past the end", 2, 0xFF},
        {"an unknown command", size_t((good[2] << 8 | good[3]) + 4), 0x09},
        {"a sequence pointing back", size_t((good[2] << 8 | good[3]) + 3), 0x00},
    };
    for (const auto &c : cases) {
        auto bad = good;
        bad[c.at] = c.value;
        spu::Control control;
        EXPECT_FALSE(spu::readControl(bad.data(), bad.size(), control)) << c.what;
    }
}

TEST(Subpicture, RunLengthPixelsDecodeAsCoded)
{
    // A fixed seed makes every run reproducible.
    std::mt19937 rng(7);
    for (const auto &[w, h] : std::vector<std::pair<int, int>>{{1, 1}, {7, 5}, {64, 3}, {300, 9}, {720, 4}}) {
        UnitSpec s;
        s.width = w;
        s.height = h;
        // long runs (up to the whole line) and short ones
        std::vector<uint8_t> pixels(size_t(w * h));
        for (size_t i = 0; i < pixels.size();) {
            // Two runs in three are 1..4 long, the rest up to 300, clipped to what remains. Runs
            // cross line ends, so lines start mid-run, and the wider lines need split runs over
            // 255 and rest-of-line codes.
            const size_t run = std::min(pixels.size() - i, size_t(rng() % 3 ? rng() % 4 + 1 : rng() % 300 + 1));
            const uint8_t v = uint8_t(rng() % 4);
            std::fill_n(pixels.begin() + long(i), run, v);
            i += run;
        }
        const auto unit = makeUnit(s, pixels);
        spu::Control c;
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(spu::readControl(unit.data(), unit.size(), c));
        // The decoded values must come back in line order as one width-by-height array, both
        // fields interleaved.
        ASSERT_TRUE(spu::decodePixels(unit.data(), unit.size(), c, decoded));
        EXPECT_EQ(decoded, pixels) << w << "x" << h;
    }
}

TEST(Subpicture, BlendingTakesOpacityAndChromaOfTheCoveredPixels)
{
    // An 8x4 grey picture; the unit covers columns 2..5 of all lines: value 3 opaque white-ish,
    // value 2 half opaque, value 0 transparent.
    constexpr int W = 8, H = 4;
    // The chroma planes are 4x2, one sample for each 2x2 block of luma.
    uint8_t y[W * H], cb[W * H / 4], cr[W * H / 4];
    std::fill(std::begin(y), std::end(y), 100);
    std::fill(std::begin(cb), std::end(cb), 128);
    std::fill(std::begin(cr), std::end(cr), 128);
    spu::Control c;
    c.x1 = 2;
    c.x2 = 5;
    c.y1 = 0;
    c.y2 = 3;
    c.colour[3] = 1;
    c.colour[2] = 2;
    c.alpha[3] = 15;
    c.alpha[2] = 6;
    c.alpha[0] = 0;
    // Entries not set below are Y 16 with neutral chroma.
    std::vector<uint32_t> palette(16, 0x108080);
    palette[1] = 0xEB80F0; // Y 235, Cr 128, Cb 240
    palette[2] = 0x5A5A5A;
    // These four columns land on picture columns 2..5. Value 3 takes palette entry 1 at alpha 15,
    // value 2 takes entry 2 (Y 90, Cb 90) at alpha 6, and value 0 has alpha 0.
    const std::vector<uint8_t> pixels = {3, 3, 0, 2, //
                                         3, 3, 0, 2, //
                                         3, 3, 0, 2, //
                                         3, 3, 0, 2};
    uint8_t *planes[3] = {y, cb, cr};
    const int linesize[3] = {W, W / 2, W / 2};
    tmpgenc::blendSubpicture(c, pixels, palette, planes, linesize, W, H, false);
    EXPECT_EQ(y[0 * W + 1], 100); // outside the area
    EXPECT_EQ(y[1 * W + 2], 235); // opaque
    EXPECT_EQ(y[1 * W + 4], 100); // transparent
    // Alpha weighs out of 15, with 7 added to round: (540 + 900 + 7) / 15 = 96.
    EXPECT_EQ(y[1 * W + 5], (90 * 6 + 100 * 9 + 7) / 15);
    EXPECT_EQ(cb[1], 240);                            // chroma of columns 2, 3: both opaque
    EXPECT_EQ(cb[2], (90 * 12 + 128 * 48 + 30) / 60); // columns 4 (clear) and 5 (6/15) over two lines
    EXPECT_EQ(cb[0], 128);

    // Lines of the top field opaque, of the bottom field clear: an interlaced picture's chroma
    // lines are of one field each (line 0 top, line 1 bottom), a progressive picture's cover both.
    const std::vector<uint8_t> fields = {3, 3, 3, 3, //
                                         0, 0, 0, 0, //
                                         3, 3, 3, 3, //
                                         0, 0, 0, 0};
    for (const bool interlaced : {true, false}) {
        std::fill(std::begin(cb), std::end(cb), 128);
        tmpgenc::blendSubpicture(c, fields, palette, planes, linesize, W, H, interlaced);
        EXPECT_EQ(cb[1], interlaced ? 240 : (240 * 30 + 128 * 30 + 30) / 60) << interlaced;
        EXPECT_EQ(cb[W / 2 + 1], interlaced ? 128 : (240 * 30 + 128 * 30 + 30) / 60) << interlaced;
    }
}

TEST(Subpicture, ForcedOnlyTakesTheAudiosLanguageElseTheMostForced)
{
    // The unit count is kept above the forced count, so the two never coincide.
    auto st = [](const char *lang, int forced) {
        d2v::SubpictureStream s;
        s.language = lang;
        s.forced = forced;
        s.units = forced + 3;
        return s;
    };
    // expected is an index into streams, or -1 for none.
    struct Case {
        std::vector<d2v::SubpictureStream> streams;
        const char *audio;
        int expected;
    } cases[] = {
        {{st("en", 2), st("fr", 1)}, "fr", 1},              // the audio's language has forced units
        {{st("en", 2), st("fr", 0)}, "fr", 0},              // it has none: the most forced
        {{st("en", 1), st("de", 3), st("fr", 3)}, "it", 1}, // no stream in it: the first of the most
        {{st("en", 0), st("fr", 0)}, "en", -1},             // none at all
        {{st("--", 2), st("en", 1)}, "--", 0},              // an unknown language matches nothing
        {{}, "en", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d2v::forcedOnlyStream(c.streams, c.audio), c.expected) << c.audio;
}

TEST(Subpicture, ChoiceWords)
{
    d2v::SubtitleChoice c;
    // Each accepted word must print back exactly as given.
    for (const char *good : {"none", "forced", "0", "7", "31"}) {
        ASSERT_TRUE(d2v::parseSubtitleChoice(good, c)) << good;
        EXPECT_EQ(d2v::subtitleChoiceText(c), good);
    }
    // These are refused: empty, above 31, signed, wrong case, trailing letters, leading zeros and
    // a language code.
    for (const char *bad : {"", "32", "-1", "Forced", "1a", "007", "en"})
        EXPECT_FALSE(d2v::parseSubtitleChoice(bad, c)) << bad;
}

TEST(Subpicture, ProjectLinesWrittenAndReadBackAndOlderProjectsUnchanged)
{
    const fs::path dir = testenv::freshDir("subpicture-lines");
    tooltest::spit(dir / "a.vob", "x");
    const std::string head = "Tarnwick-D2V 2\n"
                             "Files 1\n" +
                             (dir / "a.vob").string() +
                             "\n"
                             "Options ia=1\n"
                             "Video mpeg2 720x576 dar=16:9 rate=25/1 tff=1 progressive=0 frames=3 serve=display "
                             "coded=25/1 pictures=3 fields=6 film=0 progframes=0\n"
                             "Gops 1\n"
                             "0 0 0 3 45000 c 222\n";
    const std::string lines = "Palette 51ef5b 296ef0 405d64 912236 6adec9 d19211 eb8080 aa10a6 108080 108080 108080 "
                              "108080 108080 108080 108080 108080\n"
                              "Subpicture 0 0x20 lang=en units=4 forced=2\n"
                              "Subpicture 1 0x21 lang=fr units=3 forced=1\n"
                              "AudioLanguage en\n"
                              "Subtitles forced 0x20\n"
                              "Unit 0x20 0 4096 2 4 f\n";
    // A project of today reads as before and is written again with the same bytes.
    d2v::Project p;
    std::string error;
    tooltest::spit(dir / "old.d2v", head + "End\n");
    ASSERT_TRUE(d2v::readProject(dir / "old.d2v", p, error)) << error;
    EXPECT_TRUE(p.subtitles.empty());
    ASSERT_TRUE(d2v::writeProject(dir / "again.d2v", p, error));
    EXPECT_EQ(tooltest::slurp(dir / "again.d2v"), head + "End\n");

    // The subtitle lines, and a line of a later version passed over.
    tooltest::spit(dir / "new.d2v", head + lines + "Chapters 0 125\nEnd\n");
    // The Chapters line is read past, and the byte comparison below shows it is not written back.
    ASSERT_TRUE(d2v::readProject(dir / "new.d2v", p, error)) << error;
    const d2v::Subtitles &s = p.subtitles;
    ASSERT_EQ(s.palette.size(), 16u);
    EXPECT_EQ(s.palette[3], 0x912236u);
    ASSERT_EQ(s.streams.size(), 2u);
    EXPECT_EQ(s.streams[1].index, 1);
    EXPECT_EQ(s.streams[1].id, 0x21);
    EXPECT_EQ(s.streams[1].language, "fr");
    EXPECT_EQ(s.streams[1].units, 3);
    EXPECT_EQ(s.streams[1].forced, 1);
    EXPECT_EQ(s.audioLanguage, "en");
    EXPECT_EQ(s.choice, "forced");
    EXPECT_EQ(s.burnId, 0x20);
    ASSERT_EQ(s.units.size(), 1u);
    // These come from the Unit line's offset 4096, its field numbers 2 and 4 and its trailing f.
    EXPECT_EQ(s.units[0].offset, 4096u);
    EXPECT_EQ(s.units[0].startField, 2);
    EXPECT_EQ(s.units[0].endField, 4);
    EXPECT_TRUE(s.units[0].forced);
    ASSERT_TRUE(d2v::writeProject(dir / "again.d2v", p, error));
    EXPECT_EQ(tooltest::slurp(dir / "again.d2v"), head + lines + "End\n");

    for (const char *bad : {"Unit 0x20 1 4096 2 4 f\n", "Unit 0x40 0 4096 2 4 f\n", "Unit 0x20 0 4096 5 4 f\n",
                            "Palette 108080\n", "Subpicture 0 0x20 lang=E!\n", "Subtitles forced 0x99\n"}) {
        tooltest::spit(dir / "bad.d2v", head + bad + "End\n");
        EXPECT_FALSE(d2v::readProject(dir / "bad.d2v", p, error)) << bad;
        EXPECT_NE(error.find("line 8"), std::string::npos) << error;
    }
    fs::remove_all(dir);
}
