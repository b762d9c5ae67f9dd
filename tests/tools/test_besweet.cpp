// SPDX-License-Identifier: GPL-3.0-or-later
// BeSweet on the generated discs: the chosen stream as 44100 Hz stereo WAV lasting as long as the
// video, normalised; AC3 at 384 kbit/s; lists of VOB files joined without a seam; bad input.
// Lengths and formats are checked with ffprobe, the samples by reading the WAV back.
#include "support/test_env.h"
#include "tools/test_vstrip_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using tooltest::lines;
using tooltest::readAll;
using tooltest::run;

namespace {

std::string tool()
{
    return (testenv::appDir() / "BeSweet" / "besweet").string();
}

fs::path vob(const std::string &disc, const std::string &name)
{
    return testenv::disc(disc) / "VIDEO_TS" / name;
}

// The argument vector the conversion run passes: its command text split at blanks, the quoted
// paths arriving without their quotes.
std::vector<std::string> wavCommand(const fs::path &in, const std::string &stream, const fs::path &out)
{
    return {tool(),   "-core(", "-input", in.string(),   "-substream", stream,  "-output", out.string(), "-2ch", ")",
            "-ssrc(", "--rate", "44100",  "--normalize", ")",          "-ota(", "-d",      "auto",       ")"};
}

std::vector<std::string> ac3Command(const fs::path &in, const std::string &stream, const fs::path &out)
{
    return {tool(),     "-core(", "-input", in.string(), "-substream", stream, "-output", out.string(), ")",
            "-ac3enc(", "-b",     "384",    ")",         "-ota(",      "-d",   "auto",    ")"};
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    double seconds() const { return rate ? double(frames()) / rate : 0; }
    int16_t at(size_t frame, int ch = 0) const { return samples[frame * size_t(channels) + size_t(ch)]; }
};

uint32_t le32(const std::string &s, size_t i)
{
    return uint8_t(s[i]) | uint32_t(uint8_t(s[i + 1])) << 8 | uint32_t(uint8_t(s[i + 2])) << 16 |
           uint32_t(uint8_t(s[i + 3])) << 24;
}
uint16_t le16(const std::string &s, size_t i)
{
    return uint16_t(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8);
}

Wav readWav(const fs::path &p)
{
    Wav w;
    const std::string s = readAll(p);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") || s.compare(8, 4, "WAVE"))
        return w;
    for (size_t i = 12; i + 8 <= s.size();) {
        const std::string id = s.substr(i, 4);
        const size_t len = le32(s, i + 4);
        if (id == "fmt ") {
            w.format = le16(s, i + 8);
            w.channels = le16(s, i + 10);
            w.rate = int(le32(s, i + 12));
            w.bits = le16(s, i + 22);
        } else if (id == "data") {
            const size_t n = std::min(len, s.size() - i - 8) / 2;
            w.samples.resize(n);
            std::memcpy(w.samples.data(), s.data() + i + 8, n * 2);
        }
        i += 8 + len + (len & 1);
    }
    return w;
}

int peakOf(const Wav &w)
{
    int p = 0;
    for (int16_t v : w.samples)
        p = std::max(p, std::abs(int(v)));
    return p;
}

// Root mean square of channel 0 between two times, relative to full scale.
double rms(const Wav &w, double from, double to)
{
    const size_t a = size_t(from * w.rate), b = std::min(w.frames(), size_t(to * w.rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(w.at(i)) * w.at(i);
    return b > a ? std::sqrt(sum / double(b - a)) / 32768.0 : 0;
}

// Longest run of silent frames (both channels exactly 0) between two times, in seconds.
double longestSilence(const Wav &w, double from, double to)
{
    const size_t a = size_t(from * w.rate), b = std::min(w.frames(), size_t(to * w.rate));
    size_t run = 0, best = 0;
    for (size_t i = a; i < b; ++i) {
        bool silent = true;
        for (int c = 0; c < w.channels; ++c)
            silent = silent && w.at(i, c) == 0;
        run = silent ? run + 1 : 0;
        best = std::max(best, run);
    }
    return double(best) / w.rate;
}

// Largest step between neighbouring samples of channel 0 between two times.
int largestStep(const Wav &w, double from, double to)
{
    const size_t a = size_t(from * w.rate), b = std::min(w.frames(), size_t(to * w.rate));
    int best = 0;
    for (size_t i = a + 1; i < b; ++i)
        best = std::max(best, std::abs(int(w.at(i)) - int(w.at(i - 1))));
    return best;
}

std::string probe(const fs::path &file, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"/usr/bin/ffprobe", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(file.string());
    return run(argv).out;
}

// Length of the video of VOB files, from ffprobe's count of video frames.
double videoSeconds(const std::vector<fs::path> &vobs, bool ntsc)
{
    long frames = 0;
    for (const auto &v : vobs)
        frames += std::stol(probe(v, {"-select_streams", "v:0", "-count_packets", "-show_entries",
                                      "stream=nb_read_packets", "-of", "csv=p=0"}));
    return double(frames) * (ntsc ? 1001.0 / 30000.0 : 1.0 / 25.0);
}

// Checks the progress protocol: only "progress: N%" lines, rising, ending at 100.
void expectProgress(const std::string &out)
{
    static const std::regex line(R"(progress: (\d+)%)");
    int last = -1;
    std::smatch m;
    const auto ls = lines(out);
    ASSERT_FALSE(ls.empty());
    for (const auto &l : ls) {
        ASSERT_TRUE(std::regex_match(l, m, line)) << "unexpected output line: " << l;
        const int pct = std::stoi(m[1]);
        EXPECT_GT(pct, last);
        last = pct;
    }
    EXPECT_EQ(last, 100);
}

std::vector<std::string> folderNames(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool dtsDisc()
{
    return readAll(testenv::discsDir() / ".dts").substr(0, 1) == "1";
}

// Copies packs [first, first+count) of a VOB into a new file.
void copyPacks(const fs::path &from, size_t first, size_t count, const fs::path &to)
{
    const std::string all = readAll(from);
    std::ofstream(to, std::ios::binary).write(all.data() + first * 2048, std::streamsize(count * 2048));
}

bool isNavPack(const char *p)
{
    return std::memcmp(p + 14, "\0\0\1\xBB", 4) == 0;
}

int64_t pesTime(const unsigned char *q)
{
    return (int64_t(q[0] & 0x0E) << 29) | (int64_t(q[1]) << 22) | (int64_t(q[2] & 0xFE) << 14) | (int64_t(q[3]) << 7) |
           (q[4] >> 1);
}

// Start of the first VOBU of a VOB (90 kHz), from its first navigation pack.
int64_t firstNavStart(const fs::path &file)
{
    const std::string all = readAll(file);
    for (size_t i = 0; i + 2048 <= all.size(); i += 2048) {
        const auto *p = reinterpret_cast<const unsigned char *>(all.data() + i);
        if (isNavPack(all.data() + i))
            return (int64_t(p[57]) << 24) | (p[58] << 16) | (p[59] << 8) | p[60];
    }
    return -1;
}

// Time (s, from `start`) of the first packet of stream `stream` ("0x80": AC3 in private
// stream 1; "0xC0": MPEG) that carries a time stamp in `file`. Packets open their packs here.
double firstAudioTime(const fs::path &file, const std::string &stream, int64_t start)
{
    const std::string all = readAll(file);
    const int id = std::stoi(stream, nullptr, 16);
    for (size_t i = 0; i + 2048 <= all.size(); i += 2048) {
        const auto *p = reinterpret_cast<const unsigned char *>(all.data() + i) + 14;
        if (p[0] || p[1] || p[2] != 1 || !(p[7] & 0x80))
            continue;
        const bool match = id >= 0xC0 ? p[3] == id : (p[3] == 0xBD && p[9 + p[8]] == id);
        if (match)
            return double(pesTime(p + 9) - start) / 90000.0;
    }
    return -1;
}

} // namespace

// Every kind of audio on the discs: right format, as long as the video, normalised, no holes.
// pal169 VTS 1 holds two chains one after the other, the second with time stamps starting
// again and without the MPEG stream: that stream's WAV must be silent there.
TEST(BeSweet, ConvertsEachAudioKindToNormalisedWavAsLongAsTheVideo)
{
    struct Case {
        std::string disc, file, stream;
        bool ntsc;
        double audioUntil; // where the stream's sound ends (silence after it, up to the video's end)
    };
    std::vector<Case> cases = {
        {"pal169", "VTS_01_1.VOB", "0x80", false, 28.0}, // AC3, two chains
        {"pal169", "VTS_01_1.VOB", "0xC0", false, 20.0}, // MPEG, only in the first chain
        {"pal169", "VTS_02_1.VOB", "0xA0", false, 12.0}, // LPCM
        {"ntsc43", "VTS_02_1.VOB", "0xC0", true, 20.0},  // MPEG, NTSC
        {"ntsc43", "VTS_01_1.VOB", "0xA0", true, 12.0},  // LPCM, NTSC
    };
    if (dtsDisc())
        cases.push_back({"ntsc43", "VTS_01_1.VOB", "0x88", true, 12.0});
    const fs::path dir = testenv::freshDir("besweet-kinds") / "work folder";
    fs::create_directories(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disc + " " + c.file + " " + c.stream);
        const fs::path in = vob(c.disc, c.file);
        const fs::path out = dir / ("riped " + c.stream + ".wav");
        auto r = run(wavCommand(in, c.stream, out));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expectProgress(r.out);

        EXPECT_EQ(probe(out, {"-show_entries", "stream=codec_name,sample_rate,channels", "-of", "csv=p=0"}),
                  "pcm_s16le,44100,2\n");
        const Wav w = readWav(out);
        ASSERT_EQ(w.format, 1);
        ASSERT_EQ(w.bits, 16);
        const double video = videoSeconds({in}, c.ntsc);
        EXPECT_NEAR(w.seconds(), video, 0.020);

        const int peak = peakOf(w);
        EXPECT_LT(peak, 32767) << "normalised to full scale: clipped";
        EXPECT_GT(20 * std::log10(peak / 32768.0), -0.5);

        // Sound all through the stream's part (no gap), silence after it.
        EXPECT_LT(longestSilence(w, 0.05, c.audioUntil - 0.05), 0.002);
        EXPECT_GT(rms(w, 0.05, c.audioUntil - 0.05), 0.5);
        if (video - c.audioUntil > 1) {
            EXPECT_EQ(rms(w, c.audioUntil + 0.05, video), 0.0);
        }
    }
    fs::remove_all(dir.parent_path());
}

TEST(BeSweet, EncodesAc3At384Kbits)
{
    const fs::path dir = testenv::freshDir("besweet-ac3");
    const fs::path in = vob("pal169", "VTS_01_1.VOB");
    const fs::path out = dir / "riped.ac3";
    auto r = run(ac3Command(in, "0x80", out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectProgress(r.out);
    EXPECT_EQ(probe(out, {"-show_entries", "stream=codec_name,sample_rate,channels,bit_rate", "-of", "csv=p=0"}),
              "ac3,48000,2,384000\n");
    const double seconds = std::stod(probe(out, {"-show_entries", "format=duration", "-of", "csv=p=0"}));
    EXPECT_NEAR(seconds, videoSeconds({in}, false), 0.032); // whole AC3 frames of 32 ms
    fs::remove_all(dir);
}

// A list file of VOB pieces (CR LF, relative names in another letter case) is read as one
// stream: cut at a pack inside a VOBU, the result is the very WAV of the uncut VOB.
TEST(BeSweet, ListOfPiecesGivesTheSameWavAsTheWholeVob)
{
    const fs::path dir = testenv::freshDir("besweet-list");
    const fs::path whole = vob("pal169", "VTS_01_1.VOB");
    const std::string all = readAll(whole);
    const size_t packs = all.size() / 2048;
    // Two cuts inside the first chain (which holds both streams), each between two packs of a VOBU.
    auto cutNear = [&](size_t at) {
        while (isNavPack(all.data() + at * 2048) || isNavPack(all.data() + (at - 1) * 2048))
            ++at;
        return at;
    };
    const size_t cut1 = cutNear(packs / 4), cut2 = cutNear(packs / 2);
    copyPacks(whole, 0, cut1, dir / "Riped_1.vob");
    copyPacks(whole, cut1, cut2 - cut1, dir / "riped_2.VOB");
    copyPacks(whole, cut2, packs - cut2, dir / "riped_3.vob");
    std::ofstream(dir / "Riped.lst", std::ios::binary) << "riped_1.vob\r\n"
                                                       << (dir / "RIPED_2.vob").string() << "\r\nriped_3.vob\r\n";

    const int64_t start = firstNavStart(whole);
    for (const std::string stream : {"0x80", "0xC0"}) {
        SCOPED_TRACE(stream);
        auto a = run(wavCommand(whole, stream, dir / "whole.wav"));
        auto b = run(wavCommand(dir / "riped.LST", stream, dir / "riped.wav"));
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        const std::string wa = readAll(dir / "whole.wav"), wb = readAll(dir / "riped.wav");
        EXPECT_GT(wa.size(), 44u);
        EXPECT_TRUE(wa == wb) << "the pieces do not give the WAV of the whole VOB";
        // Around each cut the tone runs on: no hole, no step larger than the tone's own.
        const Wav w = readWav(dir / "riped.wav");
        const int tone = largestStep(w, 1.0, 5.0);
        for (size_t piece : {size_t(2), size_t(3)}) {
            const double at = firstAudioTime(dir / ("riped_" + std::to_string(piece) + (piece == 2 ? ".VOB" : ".vob")),
                                             stream, start);
            SCOPED_TRACE("cut at " + std::to_string(at) + " s");
            ASSERT_GT(at, 1.0);
            EXPECT_LT(longestSilence(w, at - 0.05, at + 0.05), 0.001);
            EXPECT_LE(largestStep(w, at - 0.05, at + 0.05), tone * 21 / 20);
        }
    }
    fs::remove_all(dir);
}

// Separately authored VOB files (each with time stamps of its own) join into one continuous
// WAV: the lengths add up and the sound runs on across the join without a hole. (The two tones
// were recorded apart, so their phases need not meet: the seam itself is checked on the cut VOB.)
TEST(BeSweet, ListOfSeparateVobsJoinsWithoutGap)
{
    const fs::path dir = testenv::freshDir("besweet-join");
    const std::vector<fs::path> vobs = {vob("gap", "VTS_01_1.VOB"), vob("gap", "VTS_03_1.VOB")};
    std::ofstream(dir / "Riped.lst", std::ios::binary) << vobs[0].string() << "\n" << vobs[1].string() << "\n";
    auto r = run(wavCommand(dir / "Riped.lst", "0x80", dir / "riped.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav w = readWav(dir / "riped.wav");
    const double first = videoSeconds({vobs[0]}, false);
    EXPECT_NEAR(w.seconds(), first + videoSeconds({vobs[1]}, false), 0.020);
    EXPECT_LT(longestSilence(w, first - 0.1, first + 0.1), 0.001);
    EXPECT_NEAR(rms(w, first - 0.1, first), rms(w, first, first + 0.1), 0.05);
    EXPECT_NEAR(rms(w, first - 0.1, first), rms(w, 1.0, 5.0), 0.05);
    fs::remove_all(dir);
}

// vStrip's audio join: packs of the one stream only. With the navigation packs kept the WAV
// still spans the video; without them it spans the audio, starting at its first sample.
TEST(BeSweet, ReadsAJoinedAudioStream)
{
    const fs::path dir = testenv::freshDir("besweet-joined");
    const fs::path in = vob("pal169", "VTS_01_1.VOB");
    const std::string all = readAll(in);
    std::string withNav, bare;
    for (size_t i = 0; i + 2048 <= all.size(); i += 2048) {
        const char *p = all.data() + i;
        const bool audio = std::memcmp(p + 14, "\0\0\1\xC0", 4) == 0;
        if (audio)
            bare.append(p, 2048);
        if (audio || isNavPack(p))
            withNav.append(p, 2048);
    }
    std::ofstream(dir / "nav.vob", std::ios::binary) << withNav;
    std::ofstream(dir / "Riped_audio.vob", std::ios::binary) << bare;
    // The MPEG stream lasts as long as the first chain's 500 frames, plus less than one audio frame.
    const double video = videoSeconds({in}, false);
    struct Case {
        std::string file;
        double from, to;
    };
    for (const Case &c : {Case{"nav.vob", video - 0.020, video + 0.020}, Case{"Riped_audio.vob", 19.98, 20.025}}) {
        SCOPED_TRACE(c.file);
        auto r = run(wavCommand(dir / c.file, "0xC0", dir / "riped.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Wav w = readWav(dir / "riped.wav");
        EXPECT_GE(w.seconds(), c.from);
        EXPECT_LE(w.seconds(), c.to);
        EXPECT_LT(longestSilence(w, 0.05, 19.9), 0.002);
    }
    fs::remove_all(dir);
}

// A hole in the audio (its packs cut out between 5 s and 7 s) becomes silence of the same
// length: the sound after it starts at its own time stamp and the WAV keeps the video's length.
TEST(BeSweet, FillsAHoleInTheAudioWithSilence)
{
    const fs::path dir = testenv::freshDir("besweet-hole");
    const fs::path in = vob("pal169", "VTS_02_1.VOB");
    const std::string all = readAll(in);
    const int64_t start = firstNavStart(in);
    std::string holed;
    double resumes = -1;
    for (size_t i = 0; i + 2048 <= all.size(); i += 2048) {
        const auto *p = reinterpret_cast<const unsigned char *>(all.data() + i) + 14;
        const bool lpcm = p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBD && p[9 + p[8]] == 0xA0;
        if (lpcm && (p[7] & 0x80)) {
            const double t = double(pesTime(p + 9) - start) / 90000.0;
            if (t >= 5.0 && t < 7.0)
                continue;
            if (t >= 7.0 && resumes < 0)
                resumes = t;
        } else if (lpcm && resumes < 0 && !holed.empty()) {
            continue; // a packet without time stamp inside the hole
        }
        holed.append(all.data() + i, 2048);
    }
    ASSERT_GT(resumes, 7.0);
    std::ofstream(dir / "holed.vob", std::ios::binary) << holed;
    auto r = run(wavCommand(dir / "holed.vob", "0xA0", dir / "riped.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav w = readWav(dir / "riped.wav");
    EXPECT_NEAR(w.seconds(), videoSeconds({in}, false), 0.020);
    EXPECT_GT(rms(w, 4.0, 4.95), 0.5);
    EXPECT_EQ(rms(w, 5.05, resumes - 0.02), 0.0);
    EXPECT_GT(rms(w, resumes + 0.02, 8.0), 0.5);
    // The first sound after the hole lies within 20 ms of its time stamp.
    size_t first = size_t(5.05 * w.rate);
    while (first < w.frames() && w.at(first) == 0)
        ++first;
    EXPECT_NEAR(double(first) / w.rate, resumes, 0.020);
    fs::remove_all(dir);
}

// The output replaces a file of the same name in another letter case.
TEST(BeSweet, ReplacesTheOutputWhateverItsLetterCase)
{
    const fs::path dir = testenv::freshDir("besweet-case");
    std::ofstream(dir / "RIPED.WAV") << "old";
    auto r = run(wavCommand(vob("pal169", "VTS_02_1.VOB"), "0xA0", dir / "riped.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"RIPED.WAV"});
    EXPECT_EQ(readWav(dir / "RIPED.WAV").rate, 44100);
    fs::remove_all(dir);
}

// Bad input: a clear message, a non-zero exit, and nothing in the output folder (an older
// output stays as it was).
TEST(BeSweet, RefusesBadInputAndLeavesNoOutput)
{
    const fs::path dir = testenv::freshDir("besweet-bad");
    const fs::path out = dir / "riped.wav";
    std::ofstream(dir / "missing.lst", std::ios::binary) << vob("pal169", "VTS_02_1.VOB").string() << "\r\n"
                                                         << (dir / "riped_9.vob").string() << "\r\n";
    std::ofstream(dir / "garbage.bin", std::ios::binary) << std::string("\x01\x02\x00\x7f junk", 9);
    std::ofstream(dir / "riped.wav") << "older output";
    struct Case {
        std::vector<std::string> argv;
        std::string message;
    };
    const std::vector<Case> cases = {
        {wavCommand(dir / "nothere.vob", "0x80", out), "input file not found: " + (dir / "nothere.vob").string()},
        {wavCommand(vob("pal169", "VTS_02_1.VOB"), "0x81", out), "stream 0x81 not found"},
        {ac3Command(vob("noaudio", "VTS_01_1.VOB"), "0x80", out), "stream 0x80 not found"},
        {wavCommand(dir / "missing.lst", "0xA0", out), "line 2"},
        {wavCommand(dir / "garbage.bin", "0x80", out), "neither an MPEG program stream nor a list"},
        {wavCommand(vob("pal169", "VTS_02_1.VOB"), "0x20", out), "no audio stream"},
        {{tool(), "-core(", "-input", vob("pal169", "VTS_02_1.VOB").string(), "-substream", "0xA0", ")"},
         "no output file"},
        {{tool(), "-core(", "-input", "x", "-output", out.string(), ")", "-bogus(", ")"},
         "unknown option group -bogus("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto r = run(c.argv);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("besweet: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"garbage.bin", "missing.lst", "riped.wav"}));
        EXPECT_EQ(readAll(out), "older output");
    }
    fs::remove_all(dir);
}

TEST(BeSweet, HelpDescribesTheCommandLine)
{
    auto r = run({tool(), "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char *word : {"-core(", "-substream", "-ssrc(", "--normalize", "-ac3enc(", "-ota(", "progress: N%"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}
