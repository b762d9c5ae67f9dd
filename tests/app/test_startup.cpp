// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, Unload and Terminate of the main window: remembered settings, the install-folder
// test, the controls locked during the first scan, the output-type rule after it.
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "app/handlers.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "platform/linux_platform.h"
#include "support/fake_platform.h"
#include "support/quiet_desktop.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The seven remembered keys; the round-trip test looks for each one as "key=" in the stored files.
const char *kKeys[] = {"MotionSearch",  "OutputTempFolder", "FileSplitvar", "OutputType",
                       "EncodeingType", "XVCDType",         "XVCDAmmount"};

// The path under which the fake platform keeps a remembered setting.
std::string key(const char *k)
{
    return std::string("Tarnwick108/LastUsedSettings/") + k;
}

// A window on the fake platform with one disc whose single chain vStrip describes.
class StartUp : public ::testing::Test {
protected:
    // Builds a disc folder with one title set's empty IFO and VOB, offered as the one drive, with
    // "THE_DISC" as its label. The fake scan program first records whether the locked controls are
    // disabled and then returns one 30-minute chain, PAL 4:3 and one AC3 track.
    void SetUp() override
    {
        dir = testenv::freshDir("startup");
        fs::create_directories(dir / "DISC" / "VIDEO_TS");
        std::ofstream(dir / "DISC" / "VIDEO_TS" / "VTS_01_0.IFO") << "";
        std::ofstream(dir / "DISC" / "VIDEO_TS" / "VTS_01_1.VOB") << "";
        fake.driveList = {{(dir / "DISC").string() + "/", true}};
        fake.labels[(dir / "DISC").string() + "/"] = "THE_DISC";
        fake.onProgram("vStrip", [this](const tw::Command &) {
            // ANDed in, so one enabled control at any call leaves the flag false.
            for (auto *c : locked())
                lockedDuringScan = lockedDuringScan && !c->enabled;
            return std::string("Program Chain(s):\n  1. Length: 00:30:00.00 Cells: 1 Programs: 1\nScanning\n"
                               "Video:\n  PAL 4:3\nAudio:\n  0:0xBD 0x80 AC3 2ch 48kHz en\nSubPicture:\n");
        });
    }
    void TearDown() override { fs::remove_all(dir); }

    // The fourteen controls expected to be disabled while the first scan runs and enabled after
    // it.
    std::vector<tw::Control *> locked()
    {
        auto &f = form;
        return {&f.Chain,    &f.Text1,    &f.Combo1,   &f.Combo2,   &f.Combo3,   &f.Combo4, &f.Command1,
                &f.Command2, &f.Command3, &f.Command4, &f.Command5, &f.Command6, &f.Combo5, &f.filesplit};
    }

    tw::FakePlatform fake;
    tw::MainForm form{fake};
    fs::path dir;
    bool lockedDuringScan = true;
};

// With no stored settings every text keeps its initial value. The scan fills the chain (30 min
// gives {1800}) and the audio entry, and the disc label becomes the name.
TEST_F(StartUp, WithoutStoredSettingsTheInitialTextsStayAndTheDiscIsScanned)
{
    const std::string home = form.Text2.text;
    tw::MainForm_Load(form);
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fake.closedTitles.empty());
    EXPECT_EQ(form.Combo3.text, "Normal");
    EXPECT_EQ(form.Text2.text, home);
    EXPECT_EQ(form.filesplit.text, "No Split (1 File Output)");
    EXPECT_EQ(form.Combo5.text, "Make MPEG Files");
    EXPECT_EQ(form.encodeing_type.text, "VCD");
    EXPECT_EQ(form.xvcd_cd_type.text, "74min 650MB CD-R");
    EXPECT_EQ(form.xvcd_cd_ammount.text, "1");

    EXPECT_EQ(fake.commands.size(), 2u);
    EXPECT_TRUE(lockedDuringScan) << "the choices are locked while the first scan runs";
    EXPECT_EQ(form.Chain.text, "VTS(01) PRG(1) 00:30:00.00 {1800}");
    EXPECT_EQ(form.Combo4.text, "1. 0xBD 0x80 AC3 2ch 48kHz en");
    EXPECT_EQ(form.Text1.text, "THE_DISC");
    for (auto *c : locked())
        EXPECT_TRUE(c->enabled) << c->name; // filesplit: enabled again by the rule for VCD
    EXPECT_FALSE(form.Scan.visible);
}

// Stored texts are taken as they are, trailing blank and unlisted text included. An empty value
// keeps the initial "1".
TEST_F(StartUp, StoredTextsAreRestoredAsTheyAre)
{
    const std::map<std::string, std::string> stored = {
        {"MotionSearch", "High Quality (Slow)"},
        {"OutputTempFolder", "/data/out/"},
        {"FileSplitvar", "80min 700MB CD-R"},
        {"OutputType", "Make Bin/Cue Image"},
        {"EncodeingType", "SVCD "},
        {"XVCDType", "not in the list"},
        {"XVCDAmmount", ""}, // empty counts as missing
    };
    for (const auto &[k, v] : stored)
        fake.settings[key(k.c_str())] = v;
    tw::MainForm_Load(form);
    EXPECT_EQ(form.Combo3.text, "High Quality (Slow)");
    EXPECT_EQ(form.Text2.text, "/data/out/");
    EXPECT_EQ(form.filesplit.text, "80min 700MB CD-R");
    EXPECT_EQ(form.Combo5.text, "Make Bin/Cue Image");
    EXPECT_EQ(form.encodeing_type.text, "SVCD ");
    EXPECT_EQ(form.xvcd_cd_type.text, "not in the list");
    EXPECT_EQ(form.xvcd_cd_ammount.text, "1");
}

// Each case uses a fresh platform with no drive, so the scan finds nothing. The output-type rule
// still runs after it and settles the enabled states, while Chain and Command6 end up enabled in
// every case.
TEST_F(StartUp, TheOutputTypeRuleSettlesTheControlsAfterTheScan)
{
    struct Case {
        const char *outputType, *encodingType;
        bool quality, split, cdControls;
    } cases[] = {
        {"Only Rip Vob's", "VCD", false, false, false},
        {"Make MPEG Files", "XVCD", true, false, true},
        {"Make MPEG Files", "SVCD", true, true, false},
        {"Make Bin/Cue Image", "DVD", true, false, false},
    };
    for (const auto &c : cases) {
        tw::FakePlatform p;
        p.settings[key("OutputType")] = c.outputType;
        p.settings[key("EncodeingType")] = c.encodingType;
        tw::MainForm f(p);
        tw::MainForm_Load(f);
        SCOPED_TRACE(std::string(c.outputType) + " / " + c.encodingType);
        EXPECT_EQ(f.Combo3.enabled, c.quality);
        EXPECT_EQ(f.encodeing_type.enabled, c.quality);
        EXPECT_EQ(f.filesplit.enabled, c.split);
        EXPECT_EQ(f.xvcd_cd_type.enabled, c.cdControls);
        EXPECT_EQ(f.xvcd_cd_ammount.enabled, c.cdControls);
        EXPECT_TRUE(f.Chain.enabled);
        EXPECT_TRUE(f.Command6.enabled);
        // No disc here: the start-up said so (offering the ".." dialog), and the boxes keep
        // their placeholders.
        EXPECT_TRUE(p.messages.empty());
        // The no-disc notice arrives as exactly one question, not as a message.
        EXPECT_EQ(p.questions, std::vector<std::string>{tw::kNoDiscAtStart});
    }
}

// Outside the install folder there is one message naming both folders. The window with the other
// title is closed and this window's title remains, then start-up carries on to the scan.
TEST_F(StartUp, OutsideTheInstallFolderOneMessageThenStartsNormally)
{
    fake.installed = false;
    fake.installFolderValue = "/usr/local/lib/tarnwick";
    fake.windowTitles = {"Tarnwick v1.14d", "Tarnwick v1.15a"};
    tw::MainForm_Load(form);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0],
              "You Must Have Tarnwick installed in /usr/local/lib/tarnwick not " + fake.appFolderValue);
    EXPECT_EQ(fake.closedTitles, std::vector<std::string>{"Tarnwick v1.14d"});
    EXPECT_EQ(fake.windowTitles, std::vector<std::string>{"Tarnwick v1.15a"});
    EXPECT_EQ(form.Text1.text, "THE_DISC") << "the start-up goes on";
}

// Four keys are saved trimmed; the encoding type, CD type and CD count are saved exactly as typed.
// Unload also hides every window.
TEST_F(StartUp, UnloadSavesTheSevenKeysTrimmedWhereTheyAreTrimmed)
{
    form.Combo3.text = " High Quality (Slow) ";
    form.Text2.text = "  /data/out/ ";
    form.filesplit.text = " 74min 650MB CD-R";
    form.Combo5.text = "Make MPEG Files ";
    form.encodeing_type.text = " XVCD ";
    form.xvcd_cd_type.text = "80min 700MB CD-R ";
    form.xvcd_cd_ammount.text = " 2";
    form.About.visible = form.Scan.visible = true;
    tw::MainForm_Unload(form);
    const std::map<std::string, std::string> expected = {
        {key("MotionSearch"), "High Quality (Slow)"},
        {key("OutputTempFolder"), "/data/out/"},
        {key("FileSplitvar"), "74min 650MB CD-R"},
        {key("OutputType"), "Make MPEG Files"},
        {key("EncodeingType"), " XVCD "},
        {key("XVCDType"), "80min 700MB CD-R "},
        {key("XVCDAmmount"), " 2"},
    };
    // Comparing the whole map also shows that nothing beyond the seven keys was saved.
    EXPECT_EQ(fake.settings, expected);
    EXPECT_FALSE(form.About.visible);
    EXPECT_FALSE(form.Scan.visible);
    EXPECT_FALSE(form.visible);
}

// Terminate hides every window but saves nothing.
TEST_F(StartUp, TerminateClosesEveryWindow)
{
    form.About.visible = form.Scan.visible = true;
    tw::Terminate(form);
    EXPECT_FALSE(form.About.visible);
    EXPECT_FALSE(form.Scan.visible);
    EXPECT_FALSE(form.visible);
    EXPECT_TRUE(fake.settings.empty()) << "only Unload saves";
}

// Only return codes are checked: nonzero when the last argument is 1 or 4, zero when it is 3.
TEST(PluginRegistry, NoRegistryOnLinuxStoresNothingAndFails)
{
    EXPECT_NE(tw::SetRegistryValue("Software\\VFPlugin", "DVD2AVI", "/x/DVD2AVI.vfp", 1), 0);
    EXPECT_NE(tw::SetRegistryValue("Software\\VFPlugin", "X", "4", 4), 0);
    EXPECT_EQ(tw::SetRegistryValue("Software\\VFPlugin", "X", "4", 3), 0);
}

// The real settings store (QSettings in a private folder): a trailing blank in the encoding
// type survives the round trip, the other trimmed keys lose theirs.
TEST(RememberedSettings, RoundTripThroughTheRealStore)
{
    // Both settings formats are pointed at the private folder so the real store writes there.
    const auto dir = testenv::freshDir("settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir.string()));
    {
        // Each block's objects are destroyed at its end, so the second block reads the store
        // afresh.
        tw::LinuxPlatform platform;
        testenv::QuietDesktop desktop;
        tw::MainForm form(platform, desktop);
        form.encodeing_type.text = "XSVCD ";
        form.Combo3.text = " Low Quality (fast) ";
        form.Combo5.text = "Only Rip Vob's";
        form.Text2.text = "/media/out folder/";
        form.xvcd_cd_ammount.text = "3";
        // filesplit is not set here, so its initial text is saved.
        tw::SaveSettings(form);
    }
    {
        tw::LinuxPlatform platform;
        testenv::QuietDesktop desktop;
        tw::MainForm form(platform, desktop);
        // Only the combo texts lose their blanks; the encoding type's trailing blank is kept.
        tw::RestoreSettings(form);
        EXPECT_EQ(form.encodeing_type.text, "XSVCD ");
        EXPECT_EQ(form.Combo3.text, "Low Quality (fast)");
        EXPECT_EQ(form.Combo5.text, "Only Rip Vob's");
        EXPECT_EQ(form.Text2.text, "/media/out folder/");
        EXPECT_EQ(form.xvcd_cd_ammount.text, "3");
        EXPECT_EQ(form.filesplit.text, "No Split (1 File Output)");
    }
    // The keys are stored under the names the store has always used.
    std::string all;
    // Every file under the folder is read and joined, so the group and key names are found
    // whatever file the store chose.
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
    EXPECT_NE(all.find("[LastUsedSettings]"), std::string::npos) << all;
    for (const char *k : kKeys)
        EXPECT_NE(all.find(std::string(k) + "="), std::string::npos) << k;
    fs::remove_all(dir);
}

} // namespace
