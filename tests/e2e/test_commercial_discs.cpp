// SPDX-License-Identifier: GPL-3.0-or-later
// Discs shaped like the ones people own (the test disc "shapes"): a title-set menu, a title over
// two VOB files, cells played out of their stored order, an angle block; and a disc whose VOB
// data is scrambled. Each converted end to end with tarnwick-cli and checked with ffprobe and
// vcd-info.
#include <gtest/gtest.h>

#include "e2e_support.h"

#include <regex>

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("shapes");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

double streamSeconds(const fs::path &file, const char *kind)
{
    const std::string s = run("ffprobe", {"-v", "error", "-select_streams", QString(kind) + ":0", "-show_entries",
                                          "stream=duration", "-of", "csv=p=0", q(file)});
    return s.empty() ? -1 : std::stod(s);
}

// The colour of the picture at `seconds` of the solid-colour clips: red, green, blue or yellow.
std::string colourAt(const fs::path &file, int seconds)
{
    const std::string px =
        run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", q(file), "-ss", QString::number(seconds),
                       "-frames:v", "1", "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (px.size() < 3)
        return "none";
    const int r = static_cast<unsigned char>(px[0]), g = static_cast<unsigned char>(px[1]),
              b = static_cast<unsigned char>(px[2]);
    if (r > 128 && g > 128)
        return "yellow";
    if (r > 128)
        return "red";
    if (b > 128)
        return "blue";
    if (g > 64)
        return "green";
    return "other";
}

} // namespace

TEST(CommercialDiscs, MenusSplitVobsCellOrderAndAnglesConvertEndToEnd)
{
    const fs::path base = testenv::freshDir("shapes");
    // The menu's VOB lies beside the title's two VOB files and is never ripped.
    ASSERT_TRUE(fs::exists(testenv::disc("shapes") / "VIDEO_TS/VTS_01_0.VOB"));
    ASSERT_TRUE(fs::exists(testenv::disc("shapes") / "VIDEO_TS/VTS_01_2.VOB"));
    struct Case {
        QString chain;
        double seconds;
        int entries;
        std::vector<std::string> colours;
    } cases[] = {
        {"1", 16, 4, {"red", "green", "blue", "yellow"}}, // crosses from VTS_01_1 to VTS_01_2 in cell 2
        {"2", 12, 3, {"green", "red", "blue"}},           // cells 2, 1, 3
        {"3", 8, 2, {"red", "green"}},                    // first angle of the block only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("chain " + c.chain.toStdString());
        const fs::path out = base / ("chain" + c.chain.toStdString());
        fs::create_directories(out);
        const auto r = cli(app(), {"convert", "--drive", q(testenv::disc("shapes")), "--chain", c.chain, "--type",
                                   "VCD", "--output", "image", "--folder", q(out), "--name", "Shape"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NEAR(streamSeconds(out / "Shape.mpg", "v"), c.seconds, 0.3);
        EXPECT_NEAR(streamSeconds(out / "Shape.mpg", "a"), c.seconds, 0.3);
        EXPECT_EQ(entryCount(out / "Shape.cue"), c.entries);
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(colourAt(out / "Shape.mpg", int(4 * i + 2)), c.colours[i]) << "at " << 4 * i + 2 << " s";
    }
    fs::remove_all(base);
}

// A copy of the PAL disc whose video packs carry the PES scrambling bits of CSS-encrypted data:
// the run stops at the rip with the message that says so and what to do, and leaves nothing.
TEST(CommercialDiscs, ScrambledDiscStopsAtTheRipWithTheEncryptionMessage)
{
    const fs::path base = testenv::freshDir("scrambled");
    const fs::path disc = base / "CSS_DISC";
    fs::create_directories(disc);
    fs::copy(testenv::disc("pal169") / "VIDEO_TS", disc / "VIDEO_TS", fs::copy_options::recursive);
    const fs::path vob = disc / "VIDEO_TS/VTS_01_1.VOB";
    std::string bytes = readFile(vob);
    for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
        auto *p = reinterpret_cast<unsigned char *>(&bytes[at]);
        if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
            continue;
        const size_t pes = 14 + (p[13] & 7);
        if (p[pes] == 0 && p[pes + 1] == 0 && p[pes + 2] == 1 && p[pes + 3] == 0xE0)
            p[pes + 6] |= 0x10;
    }
    fs::permissions(vob, fs::perms::owner_write, fs::perm_options::add);
    writeFile(vob, bytes);
    const fs::path out = base / "out";
    fs::create_directories(out);
    const auto r = cli(app(), {"convert", "--drive", q(disc), "--type", "VCD", "--folder", q(out), "--name", "Film"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("the disc is encrypted (CSS)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Install the system's DVD decryption library"), std::string::npos) << r.err;
    EXPECT_EQ(names(out), std::vector<std::string>{});
    fs::remove_all(base);
}
