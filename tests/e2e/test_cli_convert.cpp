// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli convert, end to end on the generated discs with our tools and the real vcdxbuild.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "base/case_blind.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

// One copy of the application folder for these tests, removed when the program ends.
struct AppCopy {
    fs::path dir = copyApp("cli");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

} // namespace

TEST(CliConvert, MpegVcdPalShowsTheStepsAndLeavesOnlyWhatStays)
{
    const fs::path out = testenv::freshDir("cli-mpeg");
    const auto r = cli(app(), from("pal169") << "--folder" << q(out) << "--name"
                                             << "Film");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string steps[] = {"Step 1: Ripping Files With vStrip", "Step 2: Frame Serving with DVD2AVI",
                                 "Step 3: Normalise and SRC with BeSweet", "Step 4: Create a TMPGEnc .tbe File",
                                 "Step 5: Encodeing Video With TMPGEnc"};
    size_t at = 0;
    for (const auto &s : steps) {
        at = r.err.find(s + "\n", at);
        ASSERT_NE(at, std::string::npos) << s << "\n" << r.err;
        at = r.err.find(s + ": DONE\n", at);
        ASSERT_NE(at, std::string::npos) << s << "\n" << r.err;
    }
    EXPECT_FALSE(has(r.err, "Step 6"));
    EXPECT_TRUE(has(r.err, "    TMPGEnc 100%\n")) << r.err;
    EXPECT_TRUE(has(r.out, "Process Complete, Your new Mpeg File(s) are located in " + out.string() +
                               "/\n\nNOTE:\nTo burn to CD-R"))
        << r.out;
    // Delete Temp Files (checked): the MPEG file stays, the run's work folder is gone.
    EXPECT_EQ(names(out), (std::vector<std::string>{"Film.mpg"}));
    EXPECT_EQ(videoOf(out / "Film.mpg"), "mpeg1video,352,288,25/1");
}

// SVCD NTSC images with the chain's chapters as entry points, into a folder and under a name
// full of characters a shell would act on: they are only names.
TEST(CliConvert, SvcdNtscImageWithChaptersAndAHostileName)
{
    const fs::path base = testenv::freshDir("cli-svcd");
    const fs::path out = base / "out $(touch pwned) `touch pwned2` 'q' & ; \"z\" *";
    fs::create_directories(out);
    const std::string name = "it's a & b; $(touch pwned3) <x>";
    const auto r = cli(app(),
                       from("ntsc43") << "--chain"
                                      << "2"
                                      << "--type"
                                      << "SVCD"
                                      << "--output"
                                      << "image"
                                      << "--folder" << q(out) << "--name" << QString::fromStdString(name),
                       base);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Step 6: Creating Bin/Cue Files: DONE\n"));
    EXPECT_TRUE(has(r.out, "Process Complete, Your new Bin/Cue Image(s) are located in " + out.string() + "/\n"));
    EXPECT_EQ(names(out), (std::vector<std::string>{name + ".bin", name + ".cue", name + ".mpg"}));
    EXPECT_EQ(videoOf(out / (name + ".mpg")), "mpeg2video,480,480,30000/1001");
    // Chapters at 0, 6 and 12 s: three entry points.
    EXPECT_EQ(entryCount(out / (name + ".cue")), 3);
    for (const fs::path &where : {base, out, app()})
        for (const char *p : {"pwned", "pwned2", "pwned3"})
            EXPECT_FALSE(fs::exists(where / p)) << where << p;
}

TEST(CliConvert, XvcdOnTwoCdsGivesTwoFilesDescriptionsAndImages)
{
    const fs::path out = testenv::freshDir("cli-xvcd");
    const auto r = cli(app(), from("pal169") << "--type"
                                             << "XVCD"
                                             << "--cd-amount"
                                             << "2"
                                             << "--output"
                                             << "image"
                                             << "--folder" << q(out) << "--name"
                                             << "N"
                                             << "--keep-temp");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char *f :
         {"N_1.mpg", "N_2.mpg", "N_1.xml", "N_2.xml", "N_Disc_1.bin", "N_Disc_1.cue", "N_Disc_2.bin", "N_Disc_2.cue"})
        EXPECT_TRUE(fs::exists(out / f)) << f;
    // The work files stay in the run's work folder.
    const fs::path work = keptWorkFolder(out);
    ASSERT_NE(work, out);
    for (const char *f : {"riped_1.vob", "Riped.lst", "Riped_1.twk"})
        EXPECT_TRUE(fs::exists(work / f)) << f;
    EXPECT_EQ(readFile(work / "Riped_1.twk"), "VTS(01) PRG(1) 00:00:20.00 {20}\r\nPAL\r\n16:9 625 line (PAL)\r\n"
                                              "1. 0xBD 0x80 AC3 2ch 48kHz en\r\nN\r\n");
    EXPECT_FALSE(fs::exists(out / "N.mpg"));
    EXPECT_TRUE(
        has(readFile(out / "N_2.xml"), "    <volume-count>2</volume-count>\r\n    <volume-number>2</volume-number>"));
    // Chapters at 4.8, 10.2 and 15 s (snapped to GOPs), cut at 10 s: one in volume 1, two in 2.
    EXPECT_EQ(readFile(work / "CellTimes.txt"), "120\r\n255\r\n375\r\n");
    EXPECT_EQ(entryCount(out / "N_Disc_1.cue"), 2);
    EXPECT_EQ(entryCount(out / "N_Disc_2.cue"), 3);
    // Each cue sheet names its bin without a folder: moved together, the pair still reads
    // (cdrdao looks for the bin in its current folder: the folder of the pair).
    EXPECT_TRUE(has(readFile(out / "N_Disc_2.cue"), "FILE \"N_Disc_2.bin\" BINARY")) << readFile(out / "N_Disc_2.cue");
    const fs::path moved = out / "moved";
    fs::create_directories(moved);
    for (const char *f : {"N_Disc_2.cue", "N_Disc_2.bin"})
        fs::rename(out / f, moved / f);
    QProcess toc;
    toc.setWorkingDirectory(QString::fromStdString(moved.string()));
    toc.setProcessChannelMode(QProcess::MergedChannels);
    toc.start("cdrdao", {"show-toc", "N_Disc_2.cue"});
    toc.waitForFinished(60000);
    const std::string said = toc.readAll().toStdString();
    EXPECT_EQ(toc.exitCode(), 0) << said;
    EXPECT_TRUE(has(said, "TRACK  2")) << said;
    EXPECT_EQ(entryCount(moved / "N_Disc_2.cue"), 3);
}

TEST(CliConvert, OnlyRipVobsThenEncodeFromItsInfoFile)
{
    const fs::path out = testenv::freshDir("cli-rip");
    auto r = cli(app(), from("pal169") << "--output"
                                       << "rip"
                                       << "--folder" << q(out) << "--name"
                                       << "Saved");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Step 1: Ripping Files With vStrip: DONE\n")) << r.err;
    EXPECT_EQ(r.out.rfind("Process Complete, Your new Vob File(s) are located in " + out.string() + "/\n", 0), 0U)
        << r.out;
    EXPECT_EQ(names(out), (std::vector<std::string>{"CellTimes.txt", "Saved.d2v", "Saved_1.twk", "Saved_1.vob"}));

    // Later, from another folder and without the disc.
    r = cli(app(), {"convert", "--info", "Saved_1.twk", "--output", "image"}, out);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(has(r.err, "Step 1"));
    EXPECT_EQ(names(out), (std::vector<std::string>{"CellTimes.txt", "Saved.bin", "Saved.cue", "Saved.d2v", "Saved.mpg",
                                                    "Saved_1.twk", "Saved_1.vob"}));
    EXPECT_EQ(entryCount(out / "Saved.cue"), 4);
}

TEST(CliConvert, RefusalsExitWithTheirMessage)
{
    const fs::path out = testenv::freshDir("cli-refuse");
    struct Case {
        QStringList args;
        std::string message;
    } cases[] = {
        {from("pal169") << "--chain"
                        << " "
                        << "--folder" << q(out),
         "There is no Program Chain Selected\n"},
        {from("noaudio") << "--folder" << q(out),
         "There is no audio track with this program chain or no audio track has been selected\n"},
    };
    for (const auto &c : cases) {
        const auto r = cli(app(), c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_FALSE(has(r.out, "Process Complete"));
    }
    EXPECT_TRUE(names(out).empty());
    EXPECT_EQ(cli(app(), {"convert", "--colour", "red"}).status, 2);
    const auto help = cli(app(), {"convert", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "--keep-temp"));
}

// A tool that gives up at each step: the run stops there with the step and the tool's last
// words, no completion message, and nothing the step began is left behind.
TEST(CliConvert, AToolThatLeavesNothingStopsTheRunAtItsStep)
{
    struct Case {
        std::string tool, script, step;
        std::vector<std::string> gone; // outputs that must not be there
    } cases[] = {
        // vStrip also lists the chains for the scan: only the rip (-o...) gives up.
        {"vStrip",
         // It leaves a first piece but no project file.
         "for a in \"$@\"; do case $a in -o*) o=${a#-o}; printf 'half a piece' > \"${o%.vob}_1.vob\"; "
         "echo 'stand-in: cannot go on, giving up' >&2; exit 3;; esac; done\nexec \"$0.real\" \"$@\"\n",
         "Step 1: Ripping Files With vStrip",
         {"riped_1.vob", "Riped_1.twk"}},
        {"dvd2avi/dvd2avi", kGivesUp, "Step 2: Frame Serving with DVD2AVI", {"Riped.d2v"}},
        {"BeSweet/besweet", kGivesUp, "Step 3: Normalise and SRC with BeSweet", {"riped.wav"}},
        {"TMPGEnc/TMPGEnc",
         "printf 'half' > \"$(dirname \"$0\")/../../out/F.mpg\"\n" + std::string(kGivesUp),
         "Step 5: Encodeing Video With TMPGEnc",
         {"F.mpg"}},
        {"vcdimager/vcdxbuild",
         "for a in \"$@\"; do case $a in -b*) printf 'partial' > \"${a#-b}\";; esac; done\n"
         "echo '**ERROR: stand-in: cannot go on, giving up' >&2\nexit 1\n",
         "Step 6: Creating Bin/Cue Files",
         {"F.bin", "F.cue"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        const fs::path base = testenv::freshDir("cli-fail-" + fs::path(c.tool).filename().string());
        const fs::path a = base / "app";
        fs::copy(app(), a, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(base / "out");
        standIn(a, c.tool, c.script);
        const auto r = cli(a, from("pal169") << "--output"
                                             << "image"
                                             << "--folder" << q(base / "out") << "--name"
                                             << "F"
                                             << "--keep-temp");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "ERROR: " + c.step + " stopped.\n")) << r.err;
        EXPECT_TRUE(has(r.err, "stand-in: cannot go on, giving up\n")) << r.err;
        EXPECT_TRUE(has(r.err, c.step + "\n")) << r.err;
        EXPECT_FALSE(has(r.err, c.step + ": DONE"));
        EXPECT_FALSE(has(r.out, "Process Complete"));
        for (const auto &g : c.gone)
            EXPECT_FALSE(fs::exists(placeOf(base / "out", g))) << g;
        fs::remove_all(base);
    }
}

// Steps judged by how their tool ended and by the length of what it wrote: each stand-in below
// leaves an output of some kind (half a file, a whole good one, one too short) and the run still
// stops at its step with its message and exit status 1; nothing the failed step wrote stays
// under a final name, and (with --keep-temp) what earlier steps made stays.
TEST(CliConvert, AStepIsJudgedByHowItsToolEndedAndWhatItWrote)
{
    const std::string outputArg = "out=; prev=; for a in \"$@\"; do [ \"$prev\" = -output ] && out=$a; prev=$a; done\n";
    const std::string film = "\"$(dirname \"$0\")/../../out/F.mpg\"";
    struct Case {
        std::string name, tool, script, step;
        std::vector<std::string> says; // in the message, in order
        std::vector<std::string> gone, kept;
    } cases[] = {
        {"killed",
         "TMPGEnc/TMPGEnc",
         "printf 'half a film' > " + film +
             "\necho 'progress: 40%'\necho 'stand-in: encoding picture 200'\nkill -9 $$\n",
         "Step 5: Encodeing Video With TMPGEnc",
         {"TMPGEnc was ended by signal 9 (Killed).", "The last words of TMPGEnc:", "stand-in: encoding picture 200"},
         {"F.mpg"},
         {"Riped.d2v", "riped.wav"}},
        {"exit-1",
         "BeSweet/besweet",
         outputArg + "printf 'RIFF and a little' > \"$out\"\necho 'write error: No space left on device' >&2\nexit 1\n",
         "Step 3: Normalise and SRC with BeSweet",
         {"besweet ended with exit status 1.", "write error: No space left on device"},
         {"riped.wav"},
         {"Riped.d2v"}},
        // the real tool writes a whole, good output and then ends badly: judged by how it ended
        {"killed-after-a-whole-film",
         "TMPGEnc/TMPGEnc",
         "\"$0.real\" \"$@\" || exit $?\necho 'stand-in: the film is written'\nkill -9 $$\n",
         "Step 5: Encodeing Video With TMPGEnc",
         {"TMPGEnc was ended by signal 9 (Killed).", "stand-in: the film is written"},
         {"F.mpg"},
         {"Riped.d2v", "riped.wav"}},
        {"exit-1-after-a-whole-wav",
         "BeSweet/besweet",
         "\"$0.real\" \"$@\" || exit $?\necho 'stand-in: the sound is written' >&2\nexit 1\n",
         "Step 3: Normalise and SRC with BeSweet",
         {"besweet ended with exit status 1.", "stand-in: the sound is written"},
         {"riped.wav"},
         {"Riped.d2v"}},
        {"short-mpeg",
         "TMPGEnc/TMPGEnc",
         "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x64:rate=25 -t 2 -c:v mpeg1video -g 12 -f mpeg -y " +
             film + "\n",
         "Step 5: Encodeing Video With TMPGEnc",
         {"/F.mpg holds ", " s where 20.0 s were asked (give or take 1.0 s)."},
         {"F.mpg"},
         {"Riped.d2v", "riped.wav"}},
        {"short-wav",
         "BeSweet/besweet",
         outputArg + "ffmpeg -nostdin -v error -f lavfi -i sine=d=2:r=44100 -ac 2 -y \"$out\"\n",
         "Step 3: Normalise and SRC with BeSweet",
         {"/riped.wav holds 2.0 s where 20.0 s were asked"},
         {"riped.wav"},
         {"Riped.d2v"}},
        {"truncated",
         "vcdimager/vcdxbuild",
         "\"$0.real\" \"$@\" || exit $?\necho ' ++ WARN: packet length beyond buffer (pos = 8 + size = 3000 > buflen = "
         "2324) -- stream may be truncated or packet length > 2324 bytes!' >&2\n",
         "Step 6: Creating Bin/Cue Files",
         {"vcdxbuild cannot be trusted with this disc: it warned that a stream may be truncated"},
         {"F.bin", "F.cue"},
         {"F.mpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = testenv::freshDir("cli-judged-" + c.name);
        const fs::path a = base / "app";
        fs::copy(app(), a, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(base / "out");
        standIn(a, c.tool, c.script);
        const auto r = cli(a, from("pal169") << "--output"
                                             << "image"
                                             << "--folder" << q(base / "out") << "--name"
                                             << "F"
                                             << "--keep-temp");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "ERROR: " + c.step + " stopped.\n")) << r.err;
        size_t at = 0;
        for (const auto &s : c.says) {
            const size_t found = r.err.find(s, at);
            EXPECT_NE(found, std::string::npos) << s << "\n" << r.err;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_FALSE(has(r.err, c.step + ": DONE"));
        EXPECT_FALSE(has(r.out + r.err, "Process Complete"));
        for (const auto &g : c.gone)
            EXPECT_FALSE(fs::exists(placeOf(base / "out", g))) << g;
        for (const auto &k : c.kept) // names as the program writes them, found without regard to case
            EXPECT_TRUE(tw::findInFolderCaseBlind((base / "out").string(), k) ||
                        tw::findInFolderCaseBlind(keptWorkFolder(base / "out").string(), k))
                << k;
        fs::remove_all(base);
    }
}

// Every value is checked against the choices its help lists before any work: a wrong one is a
// usage error (exit 2) naming the option, the value and the choices, followed by a short hint
// instead of the whole help. So is a path that is not there, or a --drive without a DVD-Video.
TEST(CliConvert, EveryValueIsCheckedBeforeAnyWork)
{
    const fs::path out = testenv::freshDir("cli-values");
    struct Case {
        QStringList extra;
        int status;
        std::string message;
        bool fromDisc = true; // with --drive of the test disc and --folder of the test
    } cases[] = {
        {{"--type", "FOO"}, 2, "--type \"FOO\": not one of \"VCD\", \"XVCD\", \"SVCD\", \"XSVCD\" or \"DVD\"\n"},
        {{"--cd-amount", "9"}, 2, "--cd-amount \"9\": not one of \"1\", \"2\", \"3\", \"4\" or \"5\"\n"},
        {{"--cd-type", "90"}, 2, "--cd-type \"90\": not one of \"74\", \"80\" or \"99\" (or the window's text)\n"},
        {{"--split", "50"},
         2,
         "--split \"50\": not one of \"none\", \"74\", \"80\" or \"99\" (or the window's text)\n"},
        {{"--format", "SECAM"}, 2, "--format \"SECAM\": not one of \"PAL\" or \"NTSC\"\n"},
        {{"--aspect", "5:4"}, 2, "--aspect \"5:4\": not one of \"1:1 (VGA)\", \"16:9 625 line (PAL)\""},
        {{"--quality", "best"},
         2,
         "--quality \"best\": not one of \"lowest\", \"low\", \"normal\", \"high\", \"highest\" or \"motion\" (or "
         "the window's text)\n"},
        {{"--output", "iso"},
         2,
         "--output \"iso\": not one of \"mpeg\", \"image\" or \"rip\" (or the window's text)\n"},
        {{"--chain", "7"}, 2, "--chain \"7\": not one of 1 to 3:\n  1  VTS(01) PRG(1) 00:00:20.00 {20}\n"},
        {{"--chain", "VTS(09) PRG(1) 00:00:20.00 {20}"},
         2,
         "--chain \"VTS(09) PRG(1) 00:00:20.00 {20}\": not one of 1 to 3:"},
        {{"--audio", "3"}, 2, "--audio \"3\": not one of 1 to 2:\n  1  1. 0xBD 0x80 AC3 2ch 48kHz en\n"},
        {{"--name", "a/b"}, 2, "--name \"a/b\": a name may not hold '/'"},
        {{"--colour", "red"}, 2, "unknown option \"--colour\"\n"},
        {{"--type"}, 2, "--type needs a value\n"},
        {{"--quiet", "--verbose"}, 2, "give --quiet or --verbose, not both\n"},
        {{"--drive", "/nonexistent"}, 2, "--drive \"/nonexistent\": no such file or folder.\n", false},
        {{"--drive", q(out), "--folder", q(out)},
         2,
         "--drive \"" + out.string() + "\": no DVD-Video there (a VIDEO_TS folder with VTS_nn_n.VOB files",
         false},
        {from("pal169").mid(1) << "--folder" << q(out / "gone"), 2,
         "--folder \"" + (out / "gone").string() + "\": the folder does not exist.\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = cli(app(), c.fromDisc ? from("pal169") << "--folder" << q(out) << c.extra
                                             : QStringList{"convert"} << c.extra);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, "tarnwick-cli convert: " + c.message)) << r.err;
        if (c.status == 2) {
            EXPECT_TRUE(has(r.err, "\n'tarnwick-cli convert --help' lists the options and their values.\n")) << r.err;
        }
        EXPECT_FALSE(has(r.err, "--keep-temp")) << "the whole help";
        EXPECT_FALSE(has(r.err, "\"..\" button")) << r.err;
        EXPECT_FALSE(has(r.err, "Step 1")) << r.err;
    }
    EXPECT_TRUE(names(out).empty());
    fs::remove_all(out);
}

// Files the run would write under their final names are never replaced by surprise: the run
// refuses before any work and lists them, unless --overwrite is given. The name the scan
// proposes (the disc's label) is checked like a given one.
TEST(CliConvert, ExistingOutputsAreReplacedOnlyWithOverwrite)
{
    const fs::path out = testenv::freshDir("cli-overwrite");
    auto rip = [&](const QStringList &extra) {
        return cli(app(), from("pal169") << "--output"
                                         << "RIP"
                                         << "--folder" << q(out) << "--name"
                                         << "Saved" << extra);
    };
    auto r = rip({});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string vob = readFile(out / "Saved_1.vob");
    const auto stamp = fs::last_write_time(out / "Saved_1.vob");

    r = rip({});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "tarnwick-cli convert: these files exist and would be replaced (give --overwrite to replace "
                           "them):\n    " +
                               (out / "Saved_1.vob").string() + "\n    " + (out / "Saved.d2v").string() + "\n    " +
                               (out / "Saved_1.twk").string() + "\n"))
        << r.err;
    EXPECT_FALSE(has(r.err, "Step 1")) << r.err;
    EXPECT_EQ(fs::last_write_time(out / "Saved_1.vob"), stamp);

    r = rip({"--overwrite", "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "Step 1")) << r.err; // --quiet: only the final message
    EXPECT_TRUE(has(r.out, "Process Complete, Your new Vob File(s) are located in")) << r.out;
    EXPECT_EQ(readFile(out / "Saved_1.vob"), vob);

    // Without --name the scan proposes the disc's label: its MPEG file is checked too.
    writeFile(out / "PAL169.MPG", "an earlier film");
    r = cli(app(), from("pal169") << "--folder" << q(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "\n    " + (out / "PAL169.MPG").string() + "\n")) << r.err;
    EXPECT_EQ(readFile(out / "PAL169.MPG"), "an earlier film");
    fs::remove_all(out);
}

namespace {

// The lines of `text` that begin with `prefix`, without it; the names of a scratch folder, of a
// run's work folder and of an image's private folder made uniform (each process makes its own).
std::vector<std::string> linesAfter(const std::string &text, const std::string &prefix)
{
    static const std::regex scratch("/tarnwick-[A-Za-z0-9]{6}/");
    static const std::regex workFolder("/\\.tarnwick-work-[A-Za-z0-9]{6}/");
    static const std::regex privateFolder("\\.bin\\.[A-Za-z0-9]{12}\\.part/");
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string uniform = std::regex_replace(line.substr(prefix.size()), scratch, "/tarnwick-XXXXXX/");
        uniform = std::regex_replace(uniform, workFolder, "/.tarnwick-work-XXXXXX/");
        found.push_back(std::regex_replace(uniform, privateFolder, ".bin.XXXXXXXXXXXX.part/"));
    }
    return found;
}

// The paths of a section of the dry run ("Files it would write:"), up to the next heading.
std::vector<std::string> section(const std::string &text, const std::string &heading)
{
    std::vector<std::string> paths;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == heading)
            inside = true;
        else if (inside && line.rfind("    ", 0) == 0 && line != "    (none)")
            paths.push_back(line.substr(4));
        else if (inside && line.rfind("    ", 0) != 0)
            break;
    }
    return paths;
}

} // namespace

// --dry-run prints the run's plan and writes nothing; the run itself (--verbose shows each command
// line it starts) then starts exactly the command lines the plan printed and leaves the files the
// plan named: those it would write and its work files (kept with --keep-temp).
TEST(CliConvert, TheDryRunIsWhatTheRunThenDoes)
{
    for (const char *output : {"image", "rip"}) {
        SCOPED_TRACE(output);
        const fs::path out = testenv::freshDir("cli-dry");
        const QStringList args = from("ntsc43") << "--chain"
                                                << "2"
                                                << "--type"
                                                << "SVCD"
                                                << "--output" << output << "--folder" << q(out) << "--name"
                                                << "F"
                                                << "--keep-temp";
        const auto dry = cli(app(), QStringList(args) << "--dry-run");
        ASSERT_EQ(dry.status, 0) << dry.err;
        EXPECT_TRUE(names(out).empty()) << "a dry run writes nothing";
        EXPECT_TRUE(has(dry.out, "Step 1: Ripping Files With vStrip\n")) << dry.out;
        const std::vector<std::string> planned = linesAfter(dry.out, "    runs   ");
        ASSERT_FALSE(planned.empty()) << dry.out;

        const auto r = cli(app(), QStringList(args) << "--verbose");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(linesAfter(r.err, "    runs "), planned);
        std::vector<std::string> files;
        for (const char *heading : {"Files it would write:", "Work files:"})
            for (const auto &p : section(dry.out, heading))
                files.push_back(fs::path(p).filename().string());
        std::sort(files.begin(), files.end());
        // The work files in the run's work folder (kept), the rest beside it.
        std::vector<std::string> left;
        for (const auto &n : names(out))
            if (n.rfind(".tarnwick-work-", 0) != 0)
                left.push_back(n);
        if (keptWorkFolder(out) != out)
            for (const auto &n : names(keptWorkFolder(out)))
                left.push_back(n);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, files) << dry.out;
        EXPECT_TRUE(section(dry.out, "Files it would replace:").empty());
        fs::remove_all(out);
    }
}

namespace {

// True when a process that is not a zombie runs a program below `folder`, or has pid `pid`.
bool processRunsFrom(const fs::path &folder)
{
    const std::string prefix = folder.string() + "/";
    for (const auto &e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
            continue;
        const std::string cmdline = readFile(e.path() / "cmdline");
        if (cmdline.find(prefix) != std::string::npos)
            return true;
    }
    return false;
}

bool alive(const std::string &pidText)
{
    if (pidText.empty())
        return false;
    const std::string stat = readFile("/proc/" + std::to_string(std::stol(pidText)) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

} // namespace

// SIGINT and SIGTERM while each step's tool runs: the tool's whole process group is ended, the
// step's partial outputs go (under their final and their temporary names), what finished steps
// made stays as --keep-temp says, "Conversion stopped" lists it, and the exit status is 128 +
// the signal. The encoder is the real one; the other tools are stand-ins that write a partial
// output, start a helper process and wait (those steps take a blink on the small test disc).
TEST(CliConvert, ASignalStopsTheRunAndLeavesNothingPartial)
{
    struct Case {
        std::string tool, script, step;
        std::vector<std::string> gone; // must not be there after the stop
        std::vector<std::string> kept; // must be there, and be listed as kept
    };
    // A stand-in writes its partial outputs into $STOP_TEST/out, then starts a helper process of
    // its group, notes both pids in $STOP_TEST and waits.
    auto standInScript = [](const std::string &writes) {
        // (the run's work files, in its work folder)
        return "o=$(echo \"$STOP_TEST\"/out/.tarnwick-work-*)\n" + writes +
               "echo 'progress: 10%'\nsleep 300 &\necho $! > \"$STOP_TEST/helper.pid\"\n"
               "echo $$ > \"$STOP_TEST/tool.pid\"\nwait\n";
    };
    const Case cases[] = {
        // vStrip also lists the chains for the scan: only the rip (-o...) is a stand-in.
        {"vStrip",
         "rip=\nfor a in \"$@\"; do case $a in -o*) rip=1;; esac; done\n[ -n \"$rip\" ] || exec \"$0.real\" \"$@\"\n" +
             standInScript("printf 'half' > \"$o/riped_1.vob.part\"; printf 'half' > \"$o/riped_1.vob\"\n"),
         "Step 1: Ripping Files With vStrip",
         {"riped_1.vob", "riped_1.vob.part", "Riped_1.twk", "riped.d2v"},
         {}},
        {"dvd2avi/dvd2avi",
         standInScript("printf 'half' > \"$o/Riped.d2v\"; printf 'half' > \"$o/Riped.d2v.part4242\"\n"),
         "Step 2: Frame Serving with DVD2AVI",
         {"Riped.d2v", "Riped.d2v.part4242"},
         {"Riped_1.twk", "riped_1.vob"}},
        {"BeSweet/besweet",
         standInScript("printf 'half' > \"$o/riped.wav\"; printf 'half' > \"$o/.riped.wav.besweet-4242.part\"\n"),
         "Step 3: Normalise and SRC with BeSweet",
         {"riped.wav", ".riped.wav.besweet-4242.part"},
         {"Riped_1.twk", "riped_1.vob"}},
        {"TMPGEnc/TMPGEnc",
         "",
         "Step 5: Encodeing Video With TMPGEnc",
         {"F.mpg", "F.mpg.part"},
         {"Riped_1.twk", "riped_1.vob", "riped.wav"}},
        // (it writes where it is told: -b and -c name the image's temporary files)
        {"vcdimager/vcdxbuild",
         standInScript("for a in \"$@\"; do case $a in -b*|-c*) printf 'half' > \"${a#-?}\";; esac; done\n"),
         "Step 6: Creating Bin/Cue Files",
         {"F.bin", "F.cue", "F.bin.part", "F.cue.part"},
         {"Riped_1.twk", "riped_1.vob", "F.mpg"}},
    };
    for (const auto &c : cases) {
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(c.tool + (sig == SIGINT ? " SIGINT" : " SIGTERM"));
            const fs::path base = testenv::freshDir("cli-stop-" + fs::path(c.tool).filename().string());
            const fs::path a = base / "app";
            fs::copy(app(), a, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            fs::create_directories(base / "out");
            if (!c.script.empty())
                standIn(a, c.tool, c.script);

            QProcess p;
            auto env = QProcessEnvironment::systemEnvironment();
            env.remove("TARNWICK_DRIVES");
            env.insert("LC_ALL", "C");
            env.insert("STOP_TEST", q(base));
            p.setProcessEnvironment(env);
            // The slowest quality keeps the real encoder busy long enough to be stopped half-way.
            p.start(q(a / "tarnwick-cli"), from("pal169") << "--output"
                                                          << "image"
                                                          << "--folder" << q(base / "out") << "--name"
                                                          << "F"
                                                          << "--keep-temp"
                                                          << "--quality"
                                                          << "highest");
            ASSERT_TRUE(p.waitForStarted());
            std::string out;
            const std::string label = c.step + "\n";
            bool sent = false;
            size_t atStop = 0;
            for (int i = 0; i < 6000 && p.state() != QProcess::NotRunning; ++i) {
                p.waitForReadyRead(10);
                out += p.readAllStandardError().toStdString(); // the steps and their progress
                const bool toolBusy = c.script.empty()
                                          ? has(out, "    TMPGEnc 10%")
                                          : fs::exists(base / "tool.pid") && fs::exists(base / "helper.pid");
                if (has(out, label) && toolBusy) {
                    ::kill(static_cast<pid_t>(p.processId()), sig);
                    atStop = out.size();
                    sent = true;
                    break;
                }
            }
            ASSERT_TRUE(sent) << out;
            ASSERT_TRUE(p.waitForFinished(60000));
            out += p.readAllStandardError().toStdString();
            const std::string err = out;
            const std::string results = p.readAllStandardOutput().toStdString();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 128 + sig) << err;
            EXPECT_TRUE(has(err, "Conversion stopped\n")) << err;
            EXPECT_FALSE(has(out, c.step + ": DONE")) << out;
            // The stopped step's tool may report its end as it goes: no 100% is shown for it.
            EXPECT_FALSE(has(out.substr(atStop), " 100%")) << out;
            EXPECT_FALSE(has(results + err, "Process Complete"));
            EXPECT_FALSE(has(err, "ERROR")) << err;
            for (const auto &g : c.gone)
                EXPECT_FALSE(fs::exists(placeOf(base / "out", g))) << g;
            for (const auto &k : c.kept) {
                EXPECT_TRUE(fs::exists(placeOf(base / "out", k))) << k;
                EXPECT_TRUE(has(err, "\n    " + placeOf(base / "out", k).string() + "\n")) << k << "\n" << err;
            }
            // No process of the tool's group is left: neither the tool nor what it started.
            EXPECT_FALSE(alive(readFile(base / "tool.pid")));
            EXPECT_FALSE(alive(readFile(base / "helper.pid")));
            EXPECT_FALSE(processRunsFrom(a));
            fs::remove_all(base);
        }
    }
}
