// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli scan on the generated discs: what it prints and its exit status.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Runs the built tarnwick-cli with `args` and waits up to 60 s for it to end. TARNWICK_DRIVES is
// set to `drives`, which is empty unless a test passes a disc folder; tests that leave it empty
// give the drive with --drive. The exit code and both output streams are returned whole, so tests
// can compare the printed text exactly.
Result cli(const QStringList &args, const QString &drives = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_DRIVES", drives);
    // Pins the locale so the exact expected texts below do not depend on the settings of the
    // machine running the tests.
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((testenv::appDir() / "tarnwick-cli").string()), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// On the pal169 disc, prints one line per chain and one per audio stream, with "*" on the chosen
// one. The chosen chain is the 20 s one, matching "chosen" in the JSON test below. The lines then
// give the video format, the aspect box text, the file name (the disc's label), and the two
// bitrates.
TEST(CliScan, PrintsWhatTheWindowShows)
{
    // Fails here with a plain cause when the tool is not built, instead of as an unreadable
    // mismatch of outputs.
    ASSERT_TRUE(fs::exists(testenv::appDir() / "tarnwick-cli"));
    const auto r = cli({"scan", "--drive", QString::fromStdString(testenv::disc("pal169").string())});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each chain entry ends with its length in seconds in braces, from the time before it:
    // 00:00:08.00 gives {8}.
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

// Here the disc reaches the tool through TARNWICK_DRIVES instead of --drive. The bitrates depend
// only on the output type and the CD type and count, which are given in both full and short forms.
TEST(CliScan, TheDriveVariableAndTheEncodingChoices)
{
    // The 6 s chain fills any CD far beyond the ceilings of XVCD and DVD, so those rows show the
    // type. The values are those of `convert`: short forms, and letter case ignored.
    const struct {
        const char *type, *cdType, *cdAmount, *bitrates;
    } cases[] = {
        {"XVCD", "80min 700MB CD-R", "2", "Video Bitrate: 2500\nAudio Bitrate: 224\n"},
        {"DVD", "80min 700MB CD-R", "2", "Video Bitrate: 8000\nAudio Bitrate: 384\n"},
        {"xvcd", "80", "2", "Video Bitrate: 2500\nAudio Bitrate: 224\n"},
        {"SVCD", "99", "3", "Video Bitrate: 2520\nAudio Bitrate: 224\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.cdType + " x" + c.cdAmount);
        // The second argument to cli() sets TARNWICK_DRIVES to the noaudio disc, so no --drive is
        // passed.
        const auto r = cli({"scan", "--type", c.type, "--cd-type", c.cdType, "--cd-amount", c.cdAmount},
                           QString::fromStdString(testenv::disc("noaudio").string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Chain: * VTS(01) PRG(1) 00:00:06.00 {6}\nAudio: * No Audio\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("File Name: noaudio\n"), std::string::npos) << r.out;
        // Only the text from "Video Bitrate: " to the end is compared, so the two bitrate lines
        // must come last. When they are missing, the whole output is compared so the failure shows
        // what was printed.
        const size_t at = r.out.find("Video Bitrate: ");
        EXPECT_EQ(at == std::string::npos ? r.out : r.out.substr(at), c.bitrates);
    }
}

// Exit statuses: 1 when no disc is found, 2 for an unknown option, a bad option value or an
// unknown command, and 0 for --help. On the failures checked, nothing goes to standard output.
TEST(CliScan, NoDiscAndBadUsage)
{
    // A fresh empty folder has no VIDEO_TS, so giving it as the drive finds no disc.
    const auto dir = testenv::freshDir("cli-nodisc");
    auto r = cli({"scan", "--drive", QString::fromStdString(dir.string())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "No DVD Disc Found\n");
    r = cli({"scan", "--bogus"});
    EXPECT_EQ(r.status, 2);
    // A value that is none of the choices: the option, the value and the choices.
    r = cli({"scan", "--type", "FOO", "--drive", QString::fromStdString(testenv::disc("pal169").string())});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarnwick-cli scan: --type \"FOO\": not one of \"VCD\", \"XVCD\", \"SVCD\", \"XSVCD\" or \"DVD\"\n"
                     "'tarnwick-cli scan --help' lists the options.\n");
    EXPECT_EQ(r.out, "");
    r = cli({"nosuchcommand"});
    EXPECT_EQ(r.status, 2);
    r = cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("scan"), std::string::npos);
    fs::remove_all(dir);
}

// --json: every chain described, as lsdvd sees the disc (tests/scan/test_scan_discs.cpp checks the
// window's lists against lsdvd): lengths, audio streams with their codecs and languages, chapters.
TEST(CliScan, JsonHoldsTheWholeScan)
{
    // Reads the --json output of the pal169 disc as one JSON object and checks it field by field
    // against the same scan as the plain text test.
    const auto r = cli({"scan", "--json", "--drive", QString::fromStdString(testenv::disc("pal169").string())});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    const QJsonObject scan = doc.object();
    // The root is the disc folder with a trailing "/" added.
    EXPECT_EQ(scan["root"].toString().toStdString(), testenv::disc("pal169").string() + "/");
    EXPECT_EQ(scan["label"].toString(), "pal169");
    // Agrees with the "*" on the 20 s chain in the plain printout.
    EXPECT_EQ(scan["chosen"].toInt(), 1);
    EXPECT_TRUE(scan["unreadable"].toArray().isEmpty());
    const QJsonArray chains = scan["chains"].toArray();
    ASSERT_EQ(chains.size(), 3);
    const QJsonObject film = chains[0].toObject();
    EXPECT_EQ(film["entry"].toString(), "VTS(01) PRG(1) 00:00:20.00 {20}");
    EXPECT_EQ(film["title_set"].toInt(), 1);
    EXPECT_EQ(film["number"].toInt(), 1);
    EXPECT_DOUBLE_EQ(film["length"].toDouble(), 20.0);
    // Four programs, the same count as the chapters checked below.
    EXPECT_EQ(film["programs"].toInt(), 4);
    EXPECT_TRUE(film["described"].toBool());
    EXPECT_EQ(film["format"].toString(), "PAL");
    EXPECT_EQ(film["aspect"].toString(), "16:9");
    EXPECT_GT(film["bytes"].toDouble(), 1e6);
    const QJsonArray audio = film["audio"].toArray();
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0].toObject()["stream_id"].toInt(), 0x80);
    EXPECT_EQ(audio[0].toObject()["codec"].toString(), "AC3");
    EXPECT_EQ(audio[0].toObject()["language"].toString(), "en");
    EXPECT_EQ(audio[0].toObject()["entry"].toString(), "1. 0xBD 0x80 AC3 2ch 48kHz en");
    EXPECT_EQ(audio[1].toObject()["stream_id"].toInt(), 0xC0);
    EXPECT_EQ(audio[1].toObject()["codec"].toString(), "MPEG");
    EXPECT_EQ(audio[1].toObject()["channels"].toInt(), 2);
    // Chapters at 0, 4.8, 10.2 and 15 s (snapped to picture groups), the last to the chain's end.
    const QJsonArray chapters = film["chapters"].toArray();
    ASSERT_EQ(chapters.size(), 4);
    const double starts[] = {0, 4.8, 10.2, 15};
    // The chapter lengths must add up to the chain's 20 s, so the last chapter runs to the chain's
    // end.
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chapters[i].toObject()["number"].toInt(), i + 1);
        EXPECT_NEAR(chapters[i].toObject()["start"].toDouble(), starts[i], 0.01) << i;
        total += chapters[i].toObject()["length"].toDouble();
    }
    EXPECT_NEAR(total, 20.0, 0.01);
    EXPECT_TRUE(film["subpictures"].toArray().isEmpty());
    // Every chain is described, not only the chosen one.
    for (const auto &c : chains)
        EXPECT_TRUE(c.toObject()["described"].toBool());
}

} // namespace
