// SPDX-License-Identifier: GPL-3.0-or-later
// The stage commands of a run's plan: every command line against its documented form, and what
// each tool receives as its argument vector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run/run_plan.h"
#include "run/stage_commands.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "support/test_job.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Entries in the form AudioFromEntry parses. The kind word decides whether ConvertAudioCommands
// first joins the VOB files with vStrip: the tests below show LPCM and MPEG joining and AC3 not.
const char *const kAc3 = "1. 0xBD 0x80 AC3 2ch 48kHz en";
const char *const kMpeg = "2. 0xC0 MPEG 2ch 48kHz de";
const char *const kLpcm = "3. 0xBD 0xA0 LPCM 2ch 48kHz fr";

// A disc's VCD run into /work whose rip made `vobs` pieces, with the tools in /opt/app.
struct Stages {
    // The disc image test shows this job naming its files Movie… inside /work.
    ConversionJob job = testjob::job("/work", "/disc/");
    RunPlan plan;
    explicit Stages(int vobs)
    {
        job.chain = {1, 1, 60512, 0};
        // Every tool path begins with appFolder. setFolder ends in a separator and workFolder does
        // not; the blank-name test changes both together.
        plan.appFolder = "/opt/app";
        plan.scratchFolder = "/scratch";
        plan.setFolder = "/work/";
        plan.workFolder = "/work";
        plan.dvdFolder = "/out/";
        plan.cellTimes = "/work/CellTimes.txt";
        plan.setName = "riped";
        // Only vobNumbers is changed by the audio tests; vobFiles keeps the pieces built here. The
        // join decision and the empty result follow the count of numbers alone.
        plan.vobNumbers = numbers(vobs);
        for (int i : plan.vobNumbers)
            plan.vobFiles.push_back("/work/riped_" + std::to_string(i) + ".vob");
    }
    // Gives 1 to vobs inclusive, so zero gives an empty list.
    static std::vector<int> numbers(int vobs)
    {
        std::vector<int> n;
        for (int i = 1; i <= vobs; ++i)
            n.push_back(i);
        return n;
    }
};

// Each call builds a fresh set of values, so a test can change its copy without touching another.
Stages values(int vobs = 2)
{
    return Stages(vobs);
}

// The display text of each command, in order, so a whole sequence is checked by one comparison.
std::vector<std::string> texts(const std::vector<Command> &cmds)
{
    std::vector<std::string> t;
    t.reserve(cmds.size());
    for (const auto &c : cmds)
        t.push_back(c.text());
    return t;
}

} // namespace

TEST(FrameServer, CommandLineOfTwoVobFiles)
{
    // Two separately built default values, equal in every field, so taking job and plan from
    // different calls is harmless.
    const Command c = FrameServerCommand(values().job, values().plan);
    EXPECT_EQ(c.text(), "/opt/app/dvd2avi/dvd2avi -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "
                        "-if=[/work/riped_1.vob,/work/riped_2.vob] -of=[/work/Riped] -exit");
    EXPECT_EQ(c.program, "/opt/app/dvd2avi/dvd2avi");
    // The program is kept apart from its eight arguments. The whole file list is the single
    // argument at index 5.
    ASSERT_EQ(c.args.size(), 8u);
    EXPECT_EQ(c.args[5], "-if=[/work/riped_1.vob,/work/riped_2.vob]");
}

// -fo=1 appears only for NTSC with one of the four video-CD types. DVD stays at -fo=0 even for
// NTSC.
TEST(FrameServer, FieldOptionForNtscVideoCdTypes)
{
    struct Case {
        const char *type, *format, *fo;
    } cases[] = {
        {"SVCD", "NTSC", "-fo=1"}, {"XSVCD", "NTSC", "-fo=1"}, {"VCD", "NTSC", "-fo=1"}, {"XVCD", "NTSC", "-fo=1"},
        {"SVCD", "PAL", "-fo=0"},  {"XSVCD", "PAL", "-fo=0"},  {"VCD", "PAL", "-fo=0"},  {"DVD", "NTSC", "-fo=0"},
    };
    for (const auto &c : cases) {
        auto v = values();
        v.job.encoding = *ParseEncoderType(c.type);
        v.job.format = ParseVideoFormat(c.format);
        EXPECT_EQ(FrameServerCommand(v.job, v.plan).args[1], c.fo) << c.type << " " << c.format;
    }
}

// With no piece the list is still written, as -if=[].
TEST(FrameServer, NoVobFileGivesAnEmptyListAndBlanksStayInOneArgument)
{
    auto v = values(0);
    EXPECT_EQ(FrameServerCommand(v.job, v.plan).args[5], "-if=[]");
    v.plan.setFolder = "/my rips/";
    v.plan.workFolder = "/my rips";
    // One path containing blanks: args[5] and args[6] hold it whole, so nothing splits it at the
    // blank.
    v.plan.vobFiles = {"/my rips/Film 1_1.vob"};
    const Command c = FrameServerCommand(v.job, v.plan);
    EXPECT_EQ(c.args[5], "-if=[/my rips/Film 1_1.vob]");
    EXPECT_EQ(c.args[6], "-of=[/my rips/Riped]");
}

TEST(ConvertAudio, Ac3TrackConvertsTheSetListDirectly)
{
    // Three pieces and the default track, which gives substream 0x80 like kAc3. There is one
    // BeSweet command and no vStrip join; it reads Riped.lst directly and writes a 2-channel 44100
    // Hz normalized wav.
    const auto cmds = ConvertAudioCommands(values(3).job, values(3).plan);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].text(), "/opt/app/BeSweet/besweet -core( -input \"/work/Riped.lst\" -substream 0x80 "
                              "-output \"/work/riped.wav\" -2ch ) -ssrc( --rate 44100 --normalize ) -ota( -d auto )");
    // The quotes are for reading only: the tool gets each path bare, as one argument.
    const std::vector<std::string> args = {
        "-core(", "-input", "/work/Riped.lst", "-substream", "0x80",        "-output", "/work/riped.wav", "-2ch",
        ")",      "-ssrc(", "--rate",          "44100",      "--normalize", ")",       "-ota(",           "-d",
        "auto",   ")"};
    // The quotes in the text above are absent here. Each path is one bare element, and every
    // bracket word is an argument of its own.
    EXPECT_EQ(cmds[0].args, args);
}

TEST(ConvertAudio, LpcmAndMpegJoinFirstOnlyWithSeveralVobFiles)
{
    auto v = values(3);
    v.job.audio = *AudioFromEntry(kLpcm);
    // LPCM with three pieces takes two commands. vStrip writes the joined Riped_audio.vob, then
    // BeSweet reads that file in place of the list.
    EXPECT_EQ(texts(ConvertAudioCommands(v.job, v.plan)),
              (std::vector<std::string>{
                  "/opt/app/vStrip /work/Riped.lst -!o/work/Riped_audio.vob 0xBD 0xA0",
                  "/opt/app/BeSweet/besweet -core( -input \"/work/Riped_audio.vob\" -substream 0xA0 -output "
                  "\"/work/riped.wav\" -2ch ) -ssrc( --rate 44100 --normalize ) -ota( -d auto )"}));
    // The -!o switch is glued to its path as one argument. Both ids of the LPCM entry follow.
    EXPECT_EQ(ConvertAudioCommands(v.job, v.plan)[0].args,
              (std::vector<std::string>{"/work/Riped.lst", "-!o/work/Riped_audio.vob", "0xBD", "0xA0"}));

    // MPEG joins at two pieces already, and its vStrip line carries only the one id of its entry.
    v.job.audio = *AudioFromEntry(kMpeg);
    v.plan.vobNumbers = Stages::numbers(2);
    const auto mpeg = texts(ConvertAudioCommands(v.job, v.plan));
    ASSERT_EQ(mpeg.size(), 2u);
    EXPECT_EQ(mpeg[0], "/opt/app/vStrip /work/Riped.lst -!o/work/Riped_audio.vob 0xC0");
    EXPECT_NE(mpeg[1].find("-input \"/work/Riped_audio.vob\" -substream 0xC0 "), std::string::npos);

    // With a single piece neither kind joins; BeSweet reads the list. With no piece neither
    // produces any command.
    for (const char *entry : {kLpcm, kMpeg}) {
        v.job.audio = *AudioFromEntry(entry);
        v.plan.vobNumbers = Stages::numbers(1);
        const auto one = ConvertAudioCommands(v.job, v.plan);
        ASSERT_EQ(one.size(), 1u) << entry;
        EXPECT_EQ(one[0].args[2], "/work/Riped.lst") << entry;
        v.plan.vobNumbers = Stages::numbers(0);
        EXPECT_TRUE(ConvertAudioCommands(v.job, v.plan).empty()) << entry;
    }
}

TEST(ConvertAudio, KindWordsCountWithTheirLetterCase)
{
    // Lower-case "mpeg" is not taken as the MPEG kind. Despite three pieces there is one command
    // on the list, still using the entry's 0xC0 substream.
    auto v = values(3);
    v.job.audio = *AudioFromEntry("2. 0xC0 mpeg 2ch 48kHz de");
    const auto cmds = ConvertAudioCommands(v.job, v.plan);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].args[2], "/work/Riped.lst");
    EXPECT_EQ(cmds[0].args[4], "0xC0");
    // Without 0xBD and with no VOB file at all: the other kind still runs on the list.
    v.job.audio = *AudioFromEntry(kAc3);
    v.plan.vobNumbers = Stages::numbers(0);
    EXPECT_EQ(ConvertAudioCommands(v.job, v.plan).size(), 1u);
}

TEST(ConvertAudio, DvdWritesAc3WithTheAc3Options)
{
    auto v = values(2);
    // For DVD the output becomes riped.ac3 with -ac3enc at 384. The -2ch and -ssrc groups are
    // dropped.
    v.job.encoding = EncoderType::DVD;
    const auto cmds = ConvertAudioCommands(v.job, v.plan);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].text(), "/opt/app/BeSweet/besweet -core( -input \"/work/Riped.lst\" -substream 0x80 "
                              "-output \"/work/riped.ac3\" ) -ac3enc( -b 384 ) -ota( -d auto )");
    // AudioOutputFile must name the same file the command writes, since later stages read it.
    EXPECT_EQ(AudioOutputFile(v.job, v.plan), "/work/riped.ac3");
}

TEST(ConvertAudio, RunsItsCommandsInOrder)
{
    // FakePlatform records each command in the order it is run, so the join must come before
    // BeSweet.
    FakePlatform p;
    auto v = values(2);
    v.job.audio = *AudioFromEntry(kLpcm);
    for (const auto &c : ConvertAudioCommands(v.job, v.plan))
        p.runCommand(c);
    ASSERT_EQ(p.commands.size(), 2u);
    EXPECT_EQ(p.commands[0].program, "/opt/app/vStrip");
    EXPECT_EQ(p.commands[1].program, "/opt/app/BeSweet/besweet");
}

TEST(Encoder, CommandLine)
{
    // Only the application folder varies; /Batch and /Close are fixed.
    EXPECT_EQ(EncoderCommand("/opt/app").text(), "/opt/app/TMPGEnc/TMPGEnc /Batch /Close");
    FakePlatform p;
    p.runCommand(EncoderCommand("/opt/app"));
    EXPECT_EQ(p.commandTexts(), std::vector<std::string>{"/opt/app/TMPGEnc/TMPGEnc /Batch /Close"});
}

TEST(DiscImage, CommandLinesForOneAndSeveralVolumes)
{
    auto v = values();
    // Volume 2 of 2 adds _2 to the description and _Disc_2 to the image names. Volume 1 of 1 adds
    // nothing.
    const Command two = DiscImageCommand(v.job, "/opt/app", 2, 2);
    EXPECT_EQ(two.text(), "/opt/app/vcdimager/vcdxbuild '/work/Movie_2.xml' -c'/work/Movie_Disc_2.cue' "
                          "-b'/work/Movie_Disc_2.bin' -p");
    // The single quotes exist only in the text. -c and -b are glued to bare paths in one argument
    // each.
    EXPECT_EQ(two.args, (std::vector<std::string>{"/work/Movie_2.xml", "-c/work/Movie_Disc_2.cue",
                                                  "-b/work/Movie_Disc_2.bin", "-p"}));
    EXPECT_EQ(DiscImageCommand(v.job, "/opt/app", 1, 1).text(),
              "/opt/app/vcdimager/vcdxbuild '/work/Movie.xml' -c'/work/Movie.cue' -b'/work/Movie.bin' -p");
    // The output folder at the root: W is empty, the paths have a single separator.
    v.job.folder = "";
    // An empty job folder yields root paths with a single leading separator.
    EXPECT_EQ(DiscImageCommand(v.job, "/opt/app", 1, 1).text(),
              "/opt/app/vcdimager/vcdxbuild '/Movie.xml' -c'/Movie.cue' -b'/Movie.bin' -p");
}

TEST(EncoderSettings, BothTables)
{
    // Choices match only the exact text, so "4:3", a lower-case "display" and the empty text find
    // no choice and give the empty number.
    const std::pair<const char *, const char *> aspects[] = {
        {"1:1 (VGA)", "0"},
        {"16:9 625 line (PAL)", "3"},
        {"16:9 525 line (NTSC)", "6"},
        {"4:3 625 line (PAL)", "8"},
        {"4:3 525 line (NTSC)", "12"},
        {"4:3 Display", "13"},
        {"16:9 Display", "14"},
        {"2.11:1 Display", "15"},
        {"4:3", ""},
        {"16:9 display", ""},
        {"", ""},
    };
    for (const auto &[text, number] : aspects) {
        const auto aspect = ChoiceOf(AspectRatioChoices(), text);
        EXPECT_EQ(aspect ? AspectRatioNumber(*aspect) : "", number) << text;
    }
    const std::pair<const char *, const char *> speeds[] = {
        {"Lowest Quality (Very Fast)", "MPEGVideoEncoder_MotionSearchSpeed_Fast"},
        {"Low Quality (fast)", "MPEGVideoEncoder_MotionSearchSpeed_FastWide"},
        {"Normal", "MPEGVideoEncoder_MotionSearchSpeed_Normal"},
        {"High Quality (Slow)", "MPEGVideoEncoder_MotionSearchSpeed_Slow"},
        {"Highest Quality (Very Slow)", "MPEGVideoEncoder_MotionSearchSpeed_HighCQ"},
        {"Motion estimate search (fast)", "MPEGVideoEncoder_MotionSearchSpeed_MotionEstimate"},
        {"normal", ""},
        {"Best", ""},
    };
    // Likewise "normal" differs from "Normal" only in case and finds no quality.
    for (const auto &[text, speed] : speeds) {
        const auto quality = ChoiceOf(QualityChoices(), text);
        EXPECT_EQ(quality ? MotionSearchSpeed(*quality) : "", speed) << text;
    }
}

// ---- "DVD" stream preparation -----------------------------------------------------------------

TEST(PrepareDvdStreams, SetThatFitsIsDemultiplexedAndAuthored)
{
    // 4.7e9 bytes less 3 MiB for the file system and the IFO files: 4,696,854,272 for the VOB
    // files; the AC3 file's 2560 bytes take 2624 with their packs.
    const DvdStreamPlan plan = PlanDvdStreams(DvdSizes{4696854272LL - 2624, 2560, 20}, kDvdDiscBytes);
    EXPECT_TRUE(plan.error.empty()) << plan.error;
    EXPECT_EQ(plan.ac3Kb, 2); // 2.5 kB: the half goes to the even 2
    EXPECT_EQ(plan.vobBytes, 4696854272LL - 2624);
    EXPECT_EQ(plan.vobBudget, 4696854272LL);
    // A set exactly at the VOB budget fits, so it is not re-encoded.
    EXPECT_FALSE(plan.reencode);
    // DvdStreamCommands reads only the plan. vstrip.bat writes Riped.m2v from the list, then
    // ifoedit builds into dvdFolder from the cell times, the m2v and the AC3 file.
    const Stages v(2);
    EXPECT_EQ(texts(DvdStreamCommands(v.plan)),
              (std::vector<std::string>{"/opt/app/vstrip.bat /work/Riped.lst -!do/work/Riped.m2v 0xE0",
                                        "/opt/app/ifoedit/ifoedit.bat -o /out/ -c /work/CellTimes.txt /work/Riped.m2v "
                                        "/work/Riped.ac3"}));

    // One byte more and the folder would not fit on the disc.
    EXPECT_TRUE(PlanDvdStreams(DvdSizes{4696854272LL - 2624 + 1, 2560, 20}, kDvdDiscBytes).reencode);
}

TEST(PrepareDvdStreams, SetTooBigForADvdGetsAVideoBitrateThatFillsTheDisc)
{
    // video = ((budget - 8192 x s) / 1.025 - AC3) x 0.99, in kbit/s rounded down, at most 9000.
    struct Case {
        long long ac3Bytes;
        double seconds;
        long long disc;
        const char *bitrate;
        bool capped;
    } cases[] = {
        {303360000, 6320, kDvdDiscBytes, "5298", false}, // 384 kbit/s AC3
        {259200000, 5400, kDvdDiscBytes, "6277", false}, {691200000, 14400, kDvdDiscBytes, "2076", false},
        {144000000, 3000, kDvdDiscBytes, "9000", true}, // 11808 held at the peak
        {960000, 19.5, 14000000, "3749", false},        // 20 s (even) on a small disc
        {960000, 20.5, 14000000, "3749", false},        // 20 s again
    };
    // The set's size is the whole disc, above any VOB budget, so every case is re-encoded. The
    // first case traced: 4,696,854,272 − 8192 × 6320 = 4,645,080,832; ÷ 1.025 − 303,360,000 ≈
    // 4,228,426,178; × 0.99 ≈ 4,186,141,916 bytes; × 8 ÷ 6320 s ÷ 1000 ≈ 5298.9, rounded down to
    // 5298.
    for (const auto &c : cases) {
        const DvdStreamPlan plan = PlanDvdStreams(DvdSizes{c.disc, c.ac3Bytes, c.seconds}, c.disc);
        ASSERT_TRUE(plan.error.empty()) << plan.error;
        EXPECT_TRUE(plan.reencode) << c.seconds;
        ASSERT_TRUE(plan.videoKbits.has_value()) << c.seconds << " " << plan.error;
        EXPECT_EQ(std::to_string(*plan.videoKbits), c.bitrate) << c.seconds;
        EXPECT_EQ(plan.videoCapped, c.capped) << c.seconds;
    }
}

TEST(PrepareDvdStreams, EveryLengthThatIsReencodedFitsTheDisc)
{
    // From a film just too big to a ten-hour one: the streams at the planned rates, with their
    // packs and navigation packs, stay within the VOB budget.
    for (long long seconds : {3000LL, 3731LL, 5400LL, 7200LL, 10800LL, 14400LL, 36000LL}) {
        // 48,000 bytes a second for the AC3 stream.
        const long long ac3 = 48000 * seconds; // 384 kbit/s
        // 4.8e9 bytes is above the budget for every length, so each length gets a rate.
        const DvdStreamPlan plan = PlanDvdStreams(DvdSizes{4800000000LL, ac3, double(seconds)}, kDvdDiscBytes);
        ASSERT_TRUE(plan.videoKbits.has_value()) << seconds << " " << plan.error;
        // Bytes of video from the kbit/s rate over the whole length.
        const long long video = *plan.videoKbits * 1000 * seconds / 8;
        // The pack overhead is applied per mille to both streams, and navigation bytes are added
        // for each second. This is the size the disc must hold.
        const long long vob = (video + ac3) * kDvdPackPerMille / 1000 + kDvdNavBytesPerSecond * seconds;
        EXPECT_LE(vob, plan.vobBudget) << seconds;
        // and the rate is not wasted: within 2 % of what fills the budget (unless held at the peak)
        if (!plan.videoCapped) {
            // A rate more than 2 % below the budget would waste disc space; capped rates are
            // exempt.
            EXPECT_GT(vob, plan.vobBudget * 98 / 100) << seconds;
        }
    }
    // A film too long for any rate is refused with a reason.
    const DvdStreamPlan plan = PlanDvdStreams(DvdSizes{4800000000LL, 48000LL * 90000, 90000}, kDvdDiscBytes);
    EXPECT_FALSE(plan.videoKbits.has_value());
    EXPECT_NE(plan.error.find("too long for one single-layer DVD"), std::string::npos) << plan.error;
}

TEST(PrepareDvdStreams, DiscSizeCanBeMadeSmallForTests)
{
    struct Case {
        const char *value;
        long long bytes;
    } cases[] = {
        {nullptr, kDvdDiscBytes},      {"14000000", 14000000},   {"8388608", 8388608}, {"8388607", kDvdDiscBytes},
        {"4700000001", kDvdDiscBytes}, {"12 MB", kDvdDiscBytes}, {"", kDvdDiscBytes},
    };
    // The previous value is copied into a string before setenv can overwrite it, and restored at
    // the end so later tests see the same environment.
    const char *old = std::getenv("TARNWICK_DVD_CAPACITY");
    const std::string saved = old ? old : "";
    // Only a plain number from 8388608 up to the real disc size counts. Below that, above it, text
    // with a unit, or empty all fall back to kDvdDiscBytes.
    for (const auto &c : cases) {
        if (c.value)
            ::setenv("TARNWICK_DVD_CAPACITY", c.value, 1);
        else
            ::unsetenv("TARNWICK_DVD_CAPACITY");
        EXPECT_EQ(DvdDiscBytes(), c.bytes) << (c.value ? c.value : "(unset)");
    }
    if (old)
        ::setenv("TARNWICK_DVD_CAPACITY", saved.c_str(), 1);
    else
        ::unsetenv("TARNWICK_DVD_CAPACITY");
}

TEST(PrepareDvdStreams, NoLengthComputesNoBitrate)
{
    // A set over the budget with zero seconds of length: re-encoding is needed, but no rate can be
    // derived, so an error is set instead.
    const DvdStreamPlan plan = PlanDvdStreams(DvdSizes{4875878LL * 1024 + 1, 4096, 0}, kDvdDiscBytes);
    EXPECT_TRUE(plan.reencode);
    EXPECT_FALSE(plan.videoKbits.has_value());
    EXPECT_FALSE(plan.error.empty());
}
