// SPDX-License-Identifier: GPL-3.0-or-later
// The step runner's length judgement at its edges: an output is judged against the length its
// step had to make, give or take 1 s or 2 % of that length, whichever is more. Real small media
// files (an MPEG program stream from ffmpeg, a WAV file and a rip's project written here) are
// judged as a step's outputs just written, with the tool having ended well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/d2v.h"
#include "run/step_runner.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace tw;
namespace fs = std::filesystem;

namespace {

const char *kindName(OutputKind kind)
{
    return kind == OutputKind::Mpeg ? "MPEG" : kind == OutputKind::Wav ? "WAV" : "rip project";
}

// A WAV file of `seconds` of silence (8 kHz, mono, 8 bits: 8000 bytes a second).
void writeWav(const fs::path &path, double seconds)
{
    const auto data = static_cast<uint32_t>(std::llround(seconds * 8000));
    std::string h = "RIFF";
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(36 + data, 4);
    h += "WAVEfmt ";
    le(16, 4);
    le(1, 2);    // PCM
    le(1, 2);    // mono
    le(8000, 4); // samples a second
    le(8000, 4); // bytes a second
    le(1, 2);    // block
    le(8, 2);    // bits
    h += "data";
    le(data, 4);
    std::ofstream(path, std::ios::binary) << h << std::string(data, '\x80');
}

// An MPEG-1 program stream of `seconds` of a tiny picture at 25 frames a second, in small packets
// so that the time stamps near its end, from which its length is measured, reach the last picture.
void writeMpeg(const fs::path &path, double seconds)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", seconds);
    const std::string cmd = "ffmpeg -nostdin -v error -f lavfi -i color=size=32x32:rate=25 -t " + std::string(t) +
                            " -c:v mpeg1video -g 12 -packetsize 64 -f mpeg -y '" + path.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A rip's project indexing `seconds` of pictures at 25 a second, in one GOP.
void writeRipProject(const fs::path &path, double seconds)
{
    d2v::Project p;
    p.files = {(path.parent_path() / "riped_1.vob").string()};
    p.video.width = 720;
    p.video.height = 576;
    p.video.progressive = true;
    d2v::GopEntry g;
    g.frameCount = static_cast<int>(std::llround(seconds * 25));
    g.closed = true;
    g.flags = std::string(size_t(g.frameCount), '2');
    p.gops = {g};
    p.video.pictures = g.frameCount;
    p.video.fields = 2LL * g.frameCount;
    d2v::applyFieldOperation(p, 2);
    std::string error;
    ASSERT_TRUE(d2v::writeProject(path, p, error)) << error;
}

// A file of that kind and length, made once and kept for the table's rows.
fs::path media(OutputKind kind, double seconds)
{
    static const fs::path dir = testenv::freshDir("step-lengths");
    static std::map<std::pair<int, double>, fs::path> made;
    auto &p = made[{static_cast<int>(kind), seconds}];
    if (p.empty()) {
        p = dir / (std::string(kindName(kind)) + "-" + std::to_string(seconds));
        if (kind == OutputKind::Wav)
            writeWav(p, seconds);
        else if (kind == OutputKind::Mpeg)
            writeMpeg(p, seconds);
        else
            writeRipProject(p, seconds);
    }
    return p;
}

// The verdict on a step whose tool ended well and wrote `file` where `asked` seconds were asked.
StepVerdict judgeWritten(const fs::path &file, OutputKind kind, double asked)
{
    FakePlatform platform;
    StepRunner runner(platform, {});
    const fs::path out = testenv::freshDir("step-judged") / "out";
    const StepRunner::Snapshot before = runner.snapshot({ExpectedOutput(out.string(), kind, asked)});
    fs::copy_file(file, out);
    CommandOutcome ended;
    ended.started = true;
    StepVerdict v = runner.judge("tool", before, ended);
    fs::remove_all(out.parent_path());
    return v;
}

} // namespace

TEST(StepRunnerLength, WithinOneSecondOrTwoPercentWhicheverIsMore)
{
    struct Row {
        double asked, made;
        bool ok;
    } rows[] = {
        // 20 s: 2 % is 0.4 s, so 1 s holds
        {20, 20, true},
        {20, 19.5, true},
        {20, 20.5, true},
        {20, 18.5, false},
        {20, 21.5, false},
        {20, 10, false}, // half the film
        // 600 s: 2 % is 12 s
        {600, 588.5, true},
        {600, 611.5, true},
        {600, 587.5, false},
        {600, 612.5, false},
    };
    for (const OutputKind kind : {OutputKind::Mpeg, OutputKind::Wav, OutputKind::RipProject}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + std::to_string(r.made) + " s where " +
                         std::to_string(r.asked) + " s were asked");
            const fs::path file = media(kind, r.made);
            ASSERT_TRUE(fs::exists(file));
            const std::optional<double> measured =
                kind == OutputKind::RipProject ? RipProjectSeconds(file.string()) : MediaSeconds(file.string());
            ASSERT_TRUE(measured.has_value());
            ASSERT_NEAR(*measured, r.made, 0.1); // the file is what the row says
            const StepVerdict v = judgeWritten(file, kind, r.asked);
            EXPECT_EQ(v.ok, r.ok) << v.problem;
            if (!r.ok) {
                EXPECT_NE(v.problem.find(" s were asked (give or take "), std::string::npos) << v.problem;
            }
        }
    }
}
