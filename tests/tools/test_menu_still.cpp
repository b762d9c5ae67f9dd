// SPDX-License-Identifier: GPL-3.0-or-later
// MenuStill: the font and its text, the menu's layout and picture, the frame taken from a title,
// the still coded within its buffer, the segment's packs, and the tool's command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "MenuStill/bitmap_font.h"
#include "MenuStill/menu_picture.h"
#include "MenuStill/menu_still.h"
#include "MenuStill/still_encode.h"
#include "MenuStill/still_segment.h"
#include "MenuStill/title_frame.h"
#include "common/ps_packs.h"
#include "support/test_env.h"
#include "test_vstrip_run.h"

namespace fs = std::filesystem;
using namespace menustill;

namespace {

// Turns decoded code points back into a narrow string for comparison: each code point at or above
// 0x80 becomes '?', so a label holding ü reads as "Gr?ne" in the expected lines.
std::string text(const std::vector<char32_t> &cps)
{
    std::string s;
    for (char32_t c : cps)
        s += c < 0x80 ? char(c) : '?';
    return s;
}

// The lit dots of a picture's luma as rows of '#' and '.'.
std::vector<std::string> dots(const Picture &p)
{
    std::vector<std::string> rows;
    // Rows run top to bottom. The test is strictly above 128, so a mid grey of exactly 128 counts
    // as unlit.
    for (int y = 0; y < p.height; ++y) {
        std::string r;
        for (int x = 0; x < p.width; ++x)
            r += p.luma(x, y) > 128 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// The shell's command -v exits with 0 only when ffmpeg is on the PATH. Its output is discarded,
// and the tests that need ffmpeg skip when this returns false.
bool haveFfmpeg()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// A clip made by ffmpeg whose n-th picture has the grey level 20 + 2 (n mod 100), for `seconds` at 25
// pictures a second.
fs::path greyRamp(const fs::path &dir, int seconds)
{
    // The lavfi colour source is black at 352x288 and 25 pictures a second. geq sets the luma from
    // the picture number N, so picture 75 (3 s) is 20 + 2*75 = 170 and picture 163 is 20 + 2*63 =
    // 146. The comma inside mod is escaped so the filter graph parser does not split there. -g 12
    // makes every twelfth picture an I-picture.
    fs::path clip = dir / "ramp.mpg";
    const auto r = tooltest::run(
        {"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         "color=c=black:s=352x288:r=25:d=" + std::to_string(seconds) + ",geq=lum=20+2*mod(N\\,100):cb=128:cr=128",
         "-c:v", "mpeg1video", "-q:v", "2", "-g", "12", "-f", "mpeg", clip.string()});
    // EXPECT rather than ASSERT, because a function returning a path cannot use ASSERT. A failed
    // ffmpeg run is recorded, and the caller goes on with a path that may not exist.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return clip;
}

// Rows are stepped by linesize, not width, because decoded planes may carry padding at the end of
// each row.
double meanLuma(const AVFrame &f)
{
    double sum = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            sum += f.data[0][y * f.linesize[0] + x];
    return sum / (double(f.width) * f.height);
}

// The PSNR of a decoded picture's luma against the picture it was coded from.
double lumaPsnr(const AVFrame &f, const Picture &p)
{
    // The sum runs over the Picture's size, so the frame must be at least that large. Identical
    // pictures give err 0, and 99 stands in for an infinite ratio. Example: err 6.5 gives
    // 10*log10(65025/6.5), about 40.0 dB.
    double err = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = double(f.data[0][y * f.linesize[0] + x]) - p.luma(x, y);
            err += d * d;
        }
    err /= double(p.width) * p.height;
    return err == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / err);
}

// Every picture of every video stream of a file, by stream id.
std::map<int, std::vector<FramePtr>> decodeAll(const fs::path &file)
{
    std::map<int, std::vector<FramePtr>> out;
    AVFormatContext *fmt = nullptr;
    // A file that cannot be opened yields an empty map, which the callers see as a wrong stream
    // count.
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0)
        return out;
    // This reads ahead so that codecpar holds the sizes and codec ids before the decoders are set
    // up.
    avformat_find_stream_info(fmt, nullptr);
    std::map<int, AVCodecContext *> decoders;
    // Only video streams with a known decoder get a context. The contexts are keyed by stream
    // index, because packets name their stream that way.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        const AVCodec *c = avcodec_find_decoder(st->codecpar->codec_id);
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !c)
            continue;
        AVCodecContext *d = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(d, st->codecpar);
        avcodec_open2(d, c, nullptr);
        decoders[int(i)] = d;
    }
    AVPacket *pkt = av_packet_alloc();
    // Drains every picture the decoder has ready. Each picture moves into the result, so a fresh
    // frame is allocated after each move. The result is keyed by the container's stream id, not
    // the index, because the tests look pictures up by that id.
    const auto receive = [&](int index) {
        FramePtr f(av_frame_alloc());
        while (avcodec_receive_frame(decoders[index], f.get()) >= 0) {
            out[fmt->streams[index]->id].push_back(std::move(f));
            f.reset(av_frame_alloc());
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (decoders.count(pkt->stream_index)) {
            avcodec_send_packet(decoders[pkt->stream_index], pkt);
            receive(pkt->stream_index);
        }
        // Each packet is unreferenced after sending so the same packet can be reused for the next
        // read.
        av_packet_unref(pkt);
    }
    // A null packet puts each decoder into draining mode, so pictures still held back (such as the
    // last reference picture) come out before the context is freed.
    for (auto &[index, d] : decoders) {
        avcodec_send_packet(d, nullptr);
        receive(index);
        avcodec_free_context(&d);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return out;
}

} // namespace

// Each case pairs raw bytes with the code points expected. The last three show that each stray or
// cut-off byte becomes one U+FFFD.
TEST(MenuStillFont, Utf8Decoding)
{
    const struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"Fox 1", U"Fox 1"},
        {"Gr\xC3\xBCn", U"Gr\u00FCn"},
        {"\xE2\x82\xAC"
         "5",
         U"\u20AC5"},
        {"\xF0\x9F\x8E\xAC!", U"\U0001F3AC!"},
        // a byte that starts nothing, a sequence cut short, a lead byte without its follower:
        // each byte that is not part of a whole character counts as one
        {"a\x80"
         "b",
         U"a\uFFFDb"},
        {"\xE2\x82", U"\uFFFD\uFFFD"},
        {"\xC3"
         "A",
         U"\uFFFDA"},
    };
    // decodeUtf8's result is copied into a u32string so that a whole case compares at once. On a
    // failure, the input bytes are printed.
    for (const auto &c : cases) {
        const auto got = decodeUtf8(c.in);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.out) << c.in;
    }
}

TEST(MenuStillFont, EveryCharacterItsOwnGlyphInItsCell)
{
    std::set<Glyph> seen;
    // Covers the printable ASCII range only: space (0x20) and DEL (0x7F) are left out.
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const Glyph &g = glyphFor(c);
        bool lit = false;
        for (uint8_t row : g) {
            // Each glyph row is a 5-bit mask, so any value at 0x20 or above would spill out of the
            // cell.
            EXPECT_LT(row, 0x20) << char(c) << ": five dots a row";
            lit = lit || row;
        }
        EXPECT_TRUE(lit) << char(c);
        // set::insert reports false on a duplicate, which catches two characters drawn alike.
        EXPECT_TRUE(seen.insert(g).second) << char(c) << " looks like another character";
        // Rows 7 and 8 are the two rows below the base line, kept for descenders such as the tail
        // of 'y'.
        if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
            EXPECT_EQ(g[7] | g[8], 0) << char(c) << ": capitals and digits stand on the base line";
        }
    }
    EXPECT_EQ(seen.count(placeholderGlyph()), 0u);
    // Control characters, DEL, non-ASCII letters, the euro sign and U+FFFD itself all fall back to
    // the placeholder box.
    for (char32_t other : {char32_t(0x1F), char32_t(0x7F), char32_t(0xFC), char32_t(0x20AC), char32_t(0xFFFD)})
        EXPECT_EQ(glyphFor(other), placeholderGlyph());
}

TEST(MenuStillFont, TextDrawnDotForDot)
{
    Picture p(11, 9, 0, 128, 128);
    // At scale 1, 'A' fills columns 0–4, column 5 is the gap, and 'y' fills columns 6–10. The
    // advance is therefore 6, and the tail of 'y' uses the two rows below the base line.
    drawText(p, 0, 0, 1, {U'A', U'y'}, 255);
    EXPECT_EQ(dots(p), (std::vector<std::string>{
                           ".###.......",
                           "#...#......",
                           "#...#.#...#",
                           "#...#.#...#",
                           "#####.#...#",
                           "#...#.#...#",
                           "#...#..####",
                           "..........#",
                           ".......###.",
                       }));
    // At scale 2 every dot is 2 x 2 picture elements; the chroma is left as it was.
    Picture big(22, 18, 0, 128, 128);
    // The same two characters at scale 2 must equal the scale 1 picture with both coordinates
    // halved, element for element.
    drawText(big, 0, 0, 2, {U'A', U'y'}, 255);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 22; ++x)
            ASSERT_EQ(big.luma(x, y), p.luma(x / 2, y / 2)) << x << "," << y;
    // Only luma is written by drawText; every Cb sample keeps its starting 128.
    EXPECT_EQ(std::set<uint8_t>(big.cb.begin(), big.cb.end()), std::set<uint8_t>{128});
    // textWidth(count, scale) leaves out the gap after the last character: 2*6 - 1 = 11 at scale
    // 1, doubled to 22 at scale 2.
    EXPECT_EQ(textWidth(2, 1), 11);
    EXPECT_EQ(textWidth(2, 2), 22);
}

// Each case gives the number, the name, the characters a line may hold, and the expected lines. In
// case 2, "2. The Blue Whale" is 17 characters; the rest is 20 characters, so it is cut to the 15
// characters "of the Northern" plus "..." (18). In case 3 at 12 characters, "fragilist..." is 9 +
// 3.
TEST(MenuStillLabels, NumberAndNameOnTwoLinesAtMost)
{
    const struct {
        int number;
        std::string name;
        int chars;
        std::vector<std::string> lines;
    } cases[] = {
        {1, "Red Fox", 18, {"1. Red Fox"}},
        {2, "The Blue Whale of the Northern Seas", 18, {"2. The Blue Whale", "of the Northern..."}},
        {2, "The Blue Whale of the North", 18, {"2. The Blue Whale", "of the North"}},
        // a word longer than a line is broken anywhere, but never away from its number
        {3, "Supercalifragilisticexpialidocious", 12, {"3. Supercali", "fragilist..."}},
        {4, "Gr\xC3\xBCne Fr\xC3\xB6sche", 18, {"4. Gr?ne Fr?sche"}},
        {5, "A\tB\n  ", 18, {"5. A B"}},
        {6, "", 18, {"6."}},
    };
    // Every produced line must fit its width before the lines are compared as text. The tab and
    // newline case checks that runs of white space become one space and trailing space goes.
    for (const auto &c : cases) {
        std::vector<std::string> got;
        for (const auto &l : labelLines(c.number, c.name, c.chars)) {
            EXPECT_LE(int(l.size()), c.chars) << c.name;
            got.push_back(text(l));
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(MenuStillLayout, GridsInsideThePictureEveryTelevisionShows)
{
    // Expected column count for each number of titles from 1 to 9.
    const std::map<int, int> columns = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}};
    // Both picture heights are tried, 288 and 240 lines, each with and without a heading.
    for (int height : {288, 240})
        for (bool heading : {false, true})
            for (int n = 1; n <= 9; ++n) {
                const std::string what =
                    std::to_string(n) + " titles, " + std::to_string(height) + " lines" + (heading ? ", heading" : "");
                const MenuLayout l = menuLayout(n, height, heading);
                EXPECT_EQ(l.columns, columns.at(n)) << what;
                ASSERT_EQ(int(l.titles.size()), n) << what;
                // Titles start below the heading, or else below a 5% margin: 14 lines at 288, 12
                // at 240.
                const int top = heading ? l.heading.y + l.heading.h : height * 5 / 100;
                for (int i = 0; i < n; ++i) {
                    const Rect &t = l.titles[size_t(i)].thumb;
                    const Rect &lab = l.titles[size_t(i)].label;
                    // Thumbnails stay 18 elements from each side of the 352-wide picture, and
                    // labels 12. The bottom of each label stays above the lower 5% margin.
                    EXPECT_GE(t.x, 18) << what;
                    EXPECT_LE(t.x + t.w, 352 - 18) << what;
                    EXPECT_GE(lab.x, 12) << what;
                    EXPECT_LE(lab.x + lab.w, 352 - 12) << what;
                    EXPECT_GT(t.y, top) << what;
                    EXPECT_LE(lab.y + lab.h, height - height * 5 / 100) << what;
                    // Even positions and sizes keep each thumbnail on whole 4:2:0 chroma samples.
                    EXPECT_EQ(t.x % 2 + t.y % 2 + t.w % 2 + t.h % 2, 0) << what << ": 4:2:0 chroma";
                    // The frames keep the picture's proportions.
                    EXPECT_NEAR(double(t.w) / t.h, 352.0 / height, 0.06) << what;
                    EXPECT_GE(l.titles[size_t(i)].chars, 10) << what;
                    // Each earlier thumbnail must lie fully beside this one, or at least 20 lines
                    // above or below it, leaving room for a label between rows.
                    for (int j = 0; j < i; ++j) {
                        const Rect &o = l.titles[size_t(j)].thumb;
                        const bool apart =
                            t.x >= o.x + o.w || o.x >= t.x + t.w || t.y >= o.y + o.h + 20 || o.y >= t.y + t.h + 20;
                        EXPECT_TRUE(apart) << what << ": frames " << i + 1 << " and " << j + 1;
                    }
                }
            }
}

TEST(MenuStillPicture, TheSameMenuAtBothSizes)
{
    MenuContent content{"Series \xE2\x80\x93 Season 1", {"Red Fox", "Gr\xC3\xBCne Fr\xC3\xB6sche", "Blue Whale"}};
    // One layout at 288 lines with a heading is drawn twice, at scale 1 (352x288) and scale 2
    // (704x576).
    const MenuLayout layout = menuLayout(3, 288, true);
    const Picture small = menuBackground(content, layout, 288, 1);
    const Picture big = menuBackground(content, layout, 288, 2);
    ASSERT_EQ(small.width, 352);
    ASSERT_EQ(big.width, 704);
    ASSERT_EQ(big.height, 576);
    // Every element of the big picture must equal the small one at half its coordinates, so both
    // sizes show one menu.
    long differ = 0;
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 704; ++x)
            differ += big.luma(x, y) != small.luma(x / 2, y / 2);
    EXPECT_EQ(differ, 0);

    // The label of the second title: a box where the font has no letter.
    MenuContent plain = content;
    // ü and ö become spaces, so only those two cells can differ from the first picture.
    plain.names[1] = "Gr ne Fr sche";
    const Picture noBoxes = menuBackground(plain, layout, 288, 1);
    const TitleBox &b = layout.titles[1];
    // The label is centred in its box. The 16 characters count ü and ö as one character each.
    const int x0 = b.label.x + (b.label.w - textWidth(16, 1)) / 2; // "2. Grüne Frösche"
    // In "2. Grüne Frösche", index 5 is ü and index 11 is ö.
    for (int k : {5, 11}) {                                        // the places of ü and ö
        // The label's cell is copied out of the picture and compared with the U+FFFD placeholder
        // drawn on the same ground.
        Picture cell(5, 9, kGroundY, kGroundCb, kGroundCr);
        Picture expected(5, 9, kGroundY, kGroundCb, kGroundCr);
        drawText(expected, 0, 0, 1, {U'\uFFFD'}, kTextY);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x) {
                cell.luma(x, y) = small.luma(x0 + k * kCharAdvance + x, b.label.y + y);
                // With spaces in those cells, nothing is drawn and the ground shows.
                EXPECT_EQ(noBoxes.luma(x0 + k * kCharAdvance + x, b.label.y + y), kGroundY);
            }
        EXPECT_EQ(dots(cell), dots(expected)) << "character " << k;
    }
    // The ground is dark blue, the text light.
    EXPECT_EQ(small.cb[0], kGroundCb);
    EXPECT_EQ(small.cr[0], kGroundCr);
}

TEST(MenuStillFrames, ThePictureAtTheAskedTime)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "needs ffmpeg";
    const fs::path dir = testenv::freshDir("menustill-frames");
    // A 10-second ramp is 250 pictures, with grey levels cycling every 100.
    const fs::path clip = greyRamp(dir, 10);
    // The picture that starts at or before the time; beyond 2 s the clip is sought.
    for (double t : {0.0, 1.0, 3.0, 6.5, 6.53, 9.0}) {
        FramePtr f;
        std::string error;
        ASSERT_TRUE(grabFrame(clip.string(), t, f, error)) << error;
        EXPECT_NEAR(meanLuma(*f), 20 + 2 * (long(t * 25) % 100), 0.9) << t << " s";
    }
    // Past the end: the last picture.
    FramePtr last;
    std::string error;
    ASSERT_TRUE(grabFrame(clip.string(), 60, last, error)) << error;
    EXPECT_NEAR(meanLuma(*last), 20 + 2 * 49, 0.9);

    // Scaled into its place, the rest of the picture untouched.
    Picture p(704, 576, 16, 128, 128);
    ASSERT_TRUE(placeFrame(*last, {100, 50, 200, 164}, p, error)) << error;
    EXPECT_NEAR(p.luma(200, 130), 20 + 2 * 49, 2.0);
    EXPECT_EQ(p.luma(99, 130), 16);
    EXPECT_EQ(p.luma(300, 130), 16);
    EXPECT_EQ(p.luma(200, 214), 16);

    // A file holding only "RIFF" has no picture to take. A missing file must give a message
    // containing "cannot open".
    std::ofstream(dir / "sound.wav") << "RIFF";
    EXPECT_FALSE(grabFrame((dir / "sound.wav").string(), 0, last, error));
    EXPECT_FALSE(grabFrame((dir / "missing.mpg").string(), 0, last, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(MenuStillCoding, FitsTheBufferOrSaysSo)
{
    // Noise is the hardest picture there is: coarser scales until it fits.
    Picture noise(704, 576, 0, 128, 128);
    // A linear congruential generator whose bits 16–23 become each luma sample, giving noise that
    // repeats from run to run.
    unsigned seed = 1;
    for (auto &v : noise.y) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    std::vector<uint8_t> es;
    std::string error;
    // Noise is coded both as MPEG-1 and as MPEG-2 within 112 KiB. Each stream must end in the
    // sequence end code 00 00 01 B7.
    for (bool mpeg2 : {false, true}) {
        ASSERT_TRUE(encodeStill(noise, {mpeg2, false, 112 * 1024}, es, error)) << error;
        EXPECT_LE(es.size(), 112u * 1024);
        EXPECT_EQ(std::vector<uint8_t>(es.end() - 4, es.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));
    }
    // 4000 bytes is too small even at the coarsest scale. The call fails with the exact message
    // checked below.
    EXPECT_FALSE(encodeStill(noise, {false, false, 4000}, es, error));
    EXPECT_EQ(error, "the still does not fit in 4000 bytes even at the coarsest scale");
}

TEST(MenuStillSegment, PacksOfASectorEachStreamWhole)
{
    for (bool svcd : {false, true}) {
        const std::string what = svcd ? "SVCD" : "VCD";
        std::vector<StillStream> streams;
        // Each kind gets 5000 + 3000*scale bytes of a pattern that depends on position and scale,
        // so bytes swapped between streams or reordered would show.
        for (const StillKind &k : stillKinds(svcd)) {
            StillStream s;
            s.streamId = k.streamId;
            s.bufferKb = k.bufferKb;
            for (size_t i = 0; i < 5000 + 3000 * size_t(k.scale); ++i)
                s.data.push_back(uint8_t(i * 7 + k.scale));
            streams.push_back(s);
        }
        const std::vector<uint8_t> seg = stillSegment(streams, svcd);
        // The segment is a whole number of sectors, each one pack.
        ASSERT_EQ(seg.size() % kSectorBytes, 0u) << what;
        std::map<int, std::vector<uint8_t>> payloads;
        std::set<int64_t> pts;
        int64_t lastScr = -1;
        for (size_t at = 0; at < seg.size(); at += kSectorBytes) {
            const uint8_t *pack = seg.data() + at;
            ASSERT_TRUE(tw::isPackHeader(pack, kSectorBytes)) << what << " pack " << at / kSectorBytes;
            // In an MPEG-2 pack header, the top two bits of byte 4 are '01'; an MPEG-1 header
            // starts that byte with '0010'.
            EXPECT_EQ((pack[4] & 0xC0) == 0x40, svcd) << what << ": MPEG-2 packs for SVCD only";
            // SCRs rise strictly from pack to pack.
            EXPECT_GT(tw::packScr(pack, kSectorBytes), lastScr);
            lastScr = tw::packScr(pack, kSectorBytes);
            // The pack header is 14 bytes for MPEG-2 without stuffing, 12 for MPEG-1. used counts
            // the pack's bytes, which must add up to one sector.
            size_t used = svcd ? 14 : 12;
            if (at == 0) {
                // The system header's start code ends at used+3. Byte used+5 is the low byte of
                // its length: 6 fixed bytes plus 3 per stream.
                ASSERT_EQ(pack[used + 3], 0xBB) << what << ": the system header first";
                EXPECT_EQ(pack[used + 5], 6 + 3 * streams.size());
            }
            // Padding packets (0xBE) count toward the sector but carry no payload.
            ASSERT_TRUE(tw::forEachPesPacket(pack, kSectorBytes, [&](const tw::PesPacket &p) {
                used += p.packetSize;
                if (p.streamId == 0xBE)
                    return;
                EXPECT_NE(at, 0u) << what << ": no picture in the first pack";
                payloads[p.streamId].insert(payloads[p.streamId].end(), p.payload, p.payload + p.payloadSize);
                if (p.hasPts)
                    pts.insert(p.pts);
            }));
            // The system header is not passed to the callback, so its 6 bytes of start code and
            // length, 6 fixed bytes and 3 per stream are added here.
            if (at == 0)
                used += 6 + 6 + 3 * streams.size(); // the system header, which the reader skips
            EXPECT_EQ(used, kSectorBytes) << what << " pack " << at / kSectorBytes << " is filled";
        }
        // Joined in pack order, each stream's payloads must give back its input bytes exactly.
        for (const auto &s : streams)
            EXPECT_EQ(payloads[s.streamId], s.data) << what << " stream " << int(s.streamId);
        // All pictures share one PTS, later than the last pack's SCR, so every picture has arrived
        // before any is shown.
        ASSERT_EQ(pts.size(), 1u) << what << ": one time for all pictures";
        EXPECT_GT(*pts.begin(), lastScr) << what << ": shown after the last pack has arrived";
    }
}

TEST(MenuStillTool, MakesTheSegmentAPlayerDecodes)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "needs ffmpeg";
    const fs::path dir = testenv::freshDir("menustill-tool");
    const fs::path clip = greyRamp(dir, 3);
    const std::string tool = (testenv::appDir() / "MenuStill/MenuStill").string();
    // Titles are given as triples of file, seconds and name; the third takes its picture at 0.5 s.
    const std::vector<std::string> titles = {clip.string(), "1",           "Red Fox", clip.string(), "2",
                                             "Blue Whale",  clip.string(), "0.5",     "Green Frog"};
    for (const std::string type : {"VCD", "SVCD"}) {
        const fs::path out = dir / ("menu_" + type + ".mpg");
        std::vector<std::string> args = {tool, "--type", type, "--format", "NTSC", "-o", out.string()};
        args.insert(args.end(), titles.begin(), titles.end());
        const auto r = tooltest::run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The last line of standard output reports completion.
        EXPECT_EQ(tooltest::lines(r.out).back(), "progress: 100%");

        // The pictures decode as composed, at the sizes of the type.
        Options opt;
        std::string error;
        // The same arguments, without the program path, are parsed here to recompute the pictures
        // the tool composed.
        ASSERT_TRUE(parseOptions(std::vector<std::string>(args.begin() + 1, args.end()), opt, error)) << error;
        std::vector<FramePtr> frames;
        for (const auto &t : opt.titles) {
            FramePtr f;
            std::string error;
            ASSERT_TRUE(grabFrame(t.file, t.seconds, f, error)) << error;
            frames.push_back(std::move(f));
        }
        const auto decoded = decodeAll(out);
        const auto kinds = stillKinds(type == "SVCD");
        // One decoded stream per still kind. libavformat's MPEG-PS stream id is the start code,
        // hence 0x100 | stream id.
        ASSERT_EQ(decoded.size(), kinds.size()) << type;
        for (const StillKind &k : kinds) {
            ASSERT_EQ(decoded.count(0x100 | k.streamId), 1u) << type;
            const auto &pictures = decoded.at(0x100 | k.streamId);
            ASSERT_EQ(pictures.size(), 1u) << type << ": one picture";
            Picture composed;
            ASSERT_TRUE(composeStill(opt, frames, k.scale, composed, error));
            // NTSC sizes: 352x240 at scale 1, 704x480 at scale 2.
            EXPECT_EQ(pictures[0]->width, 352 * k.scale);
            EXPECT_EQ(pictures[0]->height, 240 * k.scale);
            EXPECT_GT(lumaPsnr(*pictures[0], composed), 40.0) << type << " scale " << k.scale;
        }
    }
    // Afterwards the folder holds only the two menus and the clip, so no temporary file stayed.
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"menu_SVCD.mpg", "menu_VCD.mpg", "ramp.mpg"})) << "no temporary file";
    fs::remove_all(dir);
}

TEST(MenuStillTool, CommandLine)
{
    const std::string tool = (testenv::appDir() / "MenuStill/MenuStill").string();
    const fs::path dir = testenv::freshDir("menustill-cli");
    // The title file exists but is no film, so runs that get past argument checks fail with status
    // 1.
    std::ofstream(dir / "t.mpg") << "not a film";
    const std::string t = (dir / "t.mpg").string();
    const std::string out = (dir / "menu.mpg").string();
    // Status 2 is for argument errors and 1 for failures found while working. An empty message
    // matches anything, because find("") returns 0.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, ""},
        {{"--type", "DVD", "--format", "PAL", "-o", out, t, "1", "A"}, 2, "unknown type DVD"},
        {{"--type", "VCD", "--format", "SECAM", "-o", out, t, "1", "A"}, 2, "unknown format SECAM"},
        {{"--type", "VCD", "--format", "PAL", t, "1", "A"}, 2, "give --type, --format and -o"},
        {{"--type", "VCD", "--format", "PAL", "-o", out, t, "1"}, 2, "three arguments"},
        {{"--type", "VCD", "--format", "PAL", "-o", out, t, "soon", "A"}, 2, "not a number"},
        {{"--type", "VCD", "--format", "PAL", "-o", out, t, "1", "-name-starting-with-a-dash"}, 1, "t.mpg"},
        {{"--type", "VCD", "--format", "PAL", "-o", out, (dir / "gone.mpg").string(), "1", "A"}, 1, "does not exist"},
        {{"--type", "VCD", "--format", "PAL", "-o", t, t, "1", "A"}, 1, "would overwrite the title"},
        {{"--type", "VCD", "--format", "PAL", "-o", dir.string(), t, "1", "A"}, 1, "output is a folder"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = tooltest::run(argv);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front() + " ...";
        EXPECT_EQ(r.exitCode, c.status) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
        // No case may leave the output behind.
        EXPECT_FALSE(fs::exists(out)) << shown;
    }
    // Ten titles are one more than the layouts cover, and are refused as an argument error.
    std::vector<std::string> ten = {tool, "--type", "VCD", "--format", "PAL", "-o", out};
    for (int i = 0; i < 10; ++i)
        ten.insert(ten.end(), {t, "1", "A"});
    EXPECT_EQ(tooltest::run(ten).exitCode, 2);
    // After all cases, t.mpg is the only entry in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only the title is left";
    fs::remove_all(dir);
}
