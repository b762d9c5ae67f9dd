// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli convert with the encoding type "DVD", end to end on generated discs: a film that
// fits is authored as it is, one that does not is re-encoded to fill the disc. Results are read
// back with lsdvd, ffprobe and isoinfo. A real dual-layer film would take an hour to re-encode;
// the "dense" disc's 20 s of hard-to-code picture at 8 Mbit/s does not fit a 14,000,000-byte disc
// (TARNWICK_DVD_CAPACITY), which puts the same planning, encoding and authoring to work in seconds.
#include <gtest/gtest.h>

#include <regex>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("cli-dvd");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

constexpr long long kSmallDisc = 14000000;

long long folderBytes(const fs::path &dir)
{
    long long n = 0;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            n += static_cast<long long>(e.file_size());
    return n;
}

// lsdvd's titles of a folder or image: "<length in s> <chapters>" per title.
std::vector<std::string> titles(const fs::path &disc)
{
    const std::string s = run("lsdvd", {q(disc)});
    std::vector<std::string> t;
    const std::regex re(R"(Title: \d+, Length: (\d+):(\d+):(\d+\.\d+) Chapters: (\d+))");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
        const double secs = std::stoi((*it)[1]) * 3600 + std::stoi((*it)[2]) * 60 + std::stod((*it)[3]);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f %d", secs, std::stoi((*it)[4]));
        t.push_back(buf);
    }
    return t;
}

// The video rate of the first video stream of a VOB: its packets' bytes over its duration.
double videoKbits(const fs::path &vob)
{
    const std::string sizes = run(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0", q(vob)});
    long long bytes = 0;
    std::istringstream in(sizes);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            bytes += std::stoll(l);
    const std::string frames = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames",
                                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", q(vob)});
    return bytes * 8.0 / (std::stod(frames) / 25.0) / 1000.0;
}

std::string streamOf(const fs::path &file, const std::string &which, const std::string &entries)
{
    std::string s = run("ffprobe", {"-v", "error", "-select_streams", QString::fromStdString(which), "-show_entries",
                                    QString::fromStdString("stream=" + entries), "-of", "csv=p=0", q(file)});
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && s.back() == ',')
        s.pop_back();
    return s;
}

} // namespace

TEST(CliDvd, FilmTooBigIsReencodedToFillTheDiscAuthoredWithItsChaptersAndImaged)
{
    const fs::path out = testenv::freshDir("cli-dvd-big");
    const auto r = cli(app(),
                       from("dense") << "--type"
                                     << "DVD"
                                     << "--output"
                                     << "image"
                                     << "--folder" << q(out) << "--name"
                                     << "Dense",
                       {}, {{"TARNWICK_DVD_CAPACITY", QString::number(kSmallDisc)}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char *step :
         {"Step 4: Create a TMPGEnc .tbe File: DONE\n", "Step 5: Encodeing Video With TMPGEnc: DONE\n",
          "Step 6: Creating the DVD Image File: DONE\n"})
        EXPECT_TRUE(has(r.out, step)) << step << r.out;
    EXPECT_TRUE(has(r.out, "Process Complete, Your new DVD-Video Folder is located in " + out.string() +
                               "/VIDEO_TS\nand its disc image is " + out.string() + "/Dense.iso\n"))
        << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(re-encoded at a video bitrate of (\d+) kbit/s)"))) << r.out;
    const double planned = std::stod(m[1]);
    EXPECT_GT(planned, 1000);

    // One title of the chain's 20 s with its four chapters, in the folder and in the image.
    EXPECT_EQ(titles(out), (std::vector<std::string>{"20 4"}));
    EXPECT_EQ(titles(out / "Dense.iso"), (std::vector<std::string>{"20 4"}));
    // MPEG-2 at full DVD size and the source's 16:9, at the planned rate; the AC3 sound.
    const fs::path vob = out / "VIDEO_TS" / "VTS_01_1.VOB";
    EXPECT_EQ(streamOf(vob, "v:0", "codec_name,width,height,display_aspect_ratio"), "mpeg2video,720,576,16:9");
    EXPECT_EQ(streamOf(vob, "a:0", "codec_name,sample_rate,bit_rate"), "ac3,48000,384000");
    EXPECT_NEAR(videoKbits(vob), planned, planned * 0.05);
    // It fits: the folder within the disc less the file system's room, the image within the disc.
    EXPECT_LE(folderBytes(out / "VIDEO_TS"), kSmallDisc - 2 * 1024 * 1024);
    EXPECT_LE(static_cast<long long>(fs::file_size(out / "Dense.iso")), kSmallDisc);
    const std::string listing = run("isoinfo", {"-l", "-i", q(out / "Dense.iso")});
    EXPECT_TRUE(has(listing, "VTS_01_1.VOB;1")) << listing;
    EXPECT_TRUE(has(listing, "Directory listing of /AUDIO_TS/")) << listing;

    // "Make MPEG Files" leaves the folder alone, no image.
    const fs::path out2 = testenv::freshDir("cli-dvd-big-mpeg");
    const auto r2 = cli(app(),
                        from("dense") << "--type"
                                      << "DVD"
                                      << "--folder" << q(out2) << "--name"
                                      << "Dense",
                        {}, {{"TARNWICK_DVD_CAPACITY", QString::number(kSmallDisc)}});
    ASSERT_EQ(r2.status, 0) << r2.out << r2.err;
    EXPECT_FALSE(has(r2.out, "Step 6"));
    EXPECT_TRUE(has(r2.out, "Burn the VIDEO_TS folder")) << r2.out;
    EXPECT_EQ(titles(out2), (std::vector<std::string>{"20 4"}));
    EXPECT_FALSE(fs::exists(out2 / "Dense.iso"));
    fs::remove_all(out);
    fs::remove_all(out2);
}

TEST(CliDvd, FilmThatFitsIsAuthoredAsItIsAndImaged)
{
    const fs::path out = testenv::freshDir("cli-dvd-fits");
    const auto r = cli(app(), from("pal169") << "--type"
                                             << "DVD"
                                             << "--output"
                                             << "image"
                                             << "--folder" << q(out) << "--name"
                                             << "Film");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "Step 4")) << r.out;
    EXPECT_TRUE(has(r.out, "Step 6: Creating the DVD Image File: DONE\n")) << r.out;
    EXPECT_TRUE(has(r.out, "The film fits a single-layer DVD as it is, so it was not re-encoded.")) << r.out;
    EXPECT_EQ(titles(out), (std::vector<std::string>{"20 4"}));
    EXPECT_EQ(titles(out / "Film.iso"), (std::vector<std::string>{"20 4"}));
    // The picture is the disc's own stream, not re-encoded: same coded size as on the disc.
    EXPECT_EQ(streamOf(out / "VIDEO_TS" / "VTS_01_1.VOB", "v:0", "codec_name,width,height,display_aspect_ratio"),
              "mpeg2video,720,576,16:9");
    EXPECT_LT(videoKbits(out / "VIDEO_TS" / "VTS_01_1.VOB"), 3000);
    fs::remove_all(out);
}
