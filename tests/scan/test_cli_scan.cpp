// tarnwick-cli scan on the generated discs: what it prints and its exit status.
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

Result cli(const QStringList &args, const QString &drives = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_DRIVES", drives);
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((testenv::appDir() / "tarnwick-cli").string()), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(CliScan, PrintsWhatTheWindowShows)
{
    ASSERT_TRUE(fs::exists(testenv::appDir() / "tarnwick-cli"));
    const auto r = cli({"scan", "--drive", QString::fromStdString(testenv::disc("pal169").string())});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Chain: * VTS(01) PRG(1) 00:00:20.00 {20}\n"
                     "Chain:   VTS(01) PRG(2) 00:00:08.00 {8}\n"
                     "Chain:   VTS(02) PRG(1) 00:00:12.00 {12}\n"
                     "Audio: * 1. 0xBD 0x80 AC3 2ch 48kHz en\n"
                     "Audio:   2. 0xC0 MPEG 2ch 48kHz de\n"
                     "Video Format: PAL\n"
                     "Aspect Ratio: 16:9 625 line (PAL)\n"
                     "File Name: pal169\n"
                     "Video Bitrate: 1150\n"
                     "Audio Bitrate: 224\n");
}

TEST(CliScan, TheDriveVariableAndTheEncodingChoices)
{
    // The 6 s chain fills any CD far beyond the ceilings of XVCD and DVD, so those rows show the
    // type; a type outside the list has no ceiling, so there the CD size and count show too.
    const struct {
        const char *type, *cdType, *cdAmount, *bitrates;
    } cases[] = {
        {"XVCD", "80min 700MB CD-R", "2", "Video Bitrate: 2500\nAudio Bitrate: 224\n"},
        {"DVD", "80min 700MB CD-R", "2", "Video Bitrate: 8000\nAudio Bitrate: 384\n"},
        // 2 x 803790 KB over 6 s: 2143440 kbit/s, less 224 for the audio
        {"xvcd", "80min 700MB CD-R", "2", "Video Bitrate: 2143216\nAudio Bitrate: 224\n"},
        // 3 x 999585 KB over 6 s: 3998340 kbit/s
        {"xvcd", "99min 870MB CD-R", "3", "Video Bitrate: 3998116\nAudio Bitrate: 224\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.cdType + " x" + c.cdAmount);
        const auto r = cli({"scan", "--type", c.type, "--cd-type", c.cdType, "--cd-amount", c.cdAmount},
                           QString::fromStdString(testenv::disc("noaudio").string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Chain: * VTS(01) PRG(1) 00:00:06.00 {6}\nAudio: * No Audio\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("File Name: noaudio\n"), std::string::npos) << r.out;
        const size_t at = r.out.find("Video Bitrate: ");
        EXPECT_EQ(at == std::string::npos ? r.out : r.out.substr(at), c.bitrates);
    }
}

TEST(CliScan, NoDiscAndBadUsage)
{
    const auto dir = testenv::freshDir("cli-nodisc");
    auto r = cli({"scan", "--drive", QString::fromStdString(dir.string())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "No DVD Disc Found\n");
    r = cli({"scan", "--bogus"});
    EXPECT_EQ(r.status, 2);
    r = cli({"nosuchcommand"});
    EXPECT_EQ(r.status, 2);
    r = cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("scan"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
