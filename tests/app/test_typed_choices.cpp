// SPDX-License-Identifier: GPL-3.0-or-later
// RIP IT refuses a text typed into a list that is none of the list's choices, before anything
// runs; and the first start without a disc offers the ".." dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/handlers.h"
#include "app/rules.h"
#include "app/startup.h"
#include "app/typed_choices.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace tw;
namespace fs = std::filesystem;

namespace {

// A window after a scan of a disc with one chain and one audio track.
void scanned(MainForm &f)
{
    f.Chain.items = {"VTS(01) PRG(1) 00:00:20.00 {20}"};
    f.Chain.text = f.Chain.items[0];
    f.Combo4.items = {"80: AC3 2ch English"};
    f.Combo4.text = f.Combo4.items[0];
    f.Combo1.text = "PAL";
    f.Combo2.text = "16:9 625 line (PAL)";
}

} // namespace

TEST(TypedChoices, ATextThatIsNoneOfItsListsChoicesIsRefusedNamingTheListAndItsChoices)
{
    struct Case {
        const char *box, *text;
        const char *encoding; // the encoding type beside it
        std::string refusal;  // "" when taken
    } cases[] = {
        {"encodeing_type", "FOO", "",
         "ERROR:\rEncoding Type \"FOO\" is not one of its choices: VCD, XVCD, SVCD or XSVCD.\rPick one from the list."},
        {"encodeing_type", " SVCD ", "", ""},
        {"encodeing_type", "DVD", "", ""}, // the encoder's own type, not offered in the list
        {"Combo1", "pal", "VCD",
         "ERROR:\rVideo Format \"pal\" is not one of its choices: PAL or NTSC.\rPick one from the list."},
        {"Combo3", "Best", "VCD",
         "ERROR:\rEncoding Quality \"Best\" is not one of its choices: Lowest Quality (Very Fast), Low Quality (fast), "
         "Normal, High Quality (Slow), Highest Quality (Very Slow) or Motion estimate search (fast).\rPick one from "
         "the list."},
        {"xvcd_cd_ammount", "6", "XVCD",
         "ERROR:\rX(S)VCD CD Amount \"6\" is not one of its choices: 1, 2, 3, 4 or 5.\rPick one from the list."},
        {"xvcd_cd_ammount", "6", "VCD", ""}, // disabled for VCD: the run does not read it
        {"filesplit", "2 CDs", "SVCD",
         "ERROR:\rFile Split \"2 CDs\" is not one of its choices: No Split (1 File Output), 74min 650MB CD-R, "
         "80min 700MB CD-R or 99min 870MB CD-R.\rPick one from the list."},
        {"Combo5", "Make DVD", "VCD",
         "ERROR:\rOutput Type \"Make DVD\" is not one of its choices: Make MPEG Files, Make Bin/Cue Image or Only Rip "
         "Vob's.\rPick one from the list."},
        {"Chain", "VTS(02) PRG(1) 00:00:20.00 {20}", "VCD",
         "ERROR:\rProgram Chain \"VTS(02) PRG(1) 00:00:20.00 {20}\" is not one of its choices: the entries of its "
         "list.\rPick one from the list."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " = " + c.text + " / " + c.encoding);
        FakePlatform p;
        MainForm f(p);
        scanned(f);
        if (*c.encoding)
            f.encodeing_type.text = c.encoding;
        ApplyOutputTypeRule(f);
        f.find(c.box)->text = c.text;
        EXPECT_EQ(TypedChoiceRefusal(f), c.refusal);
    }
}

TEST(TypedChoices, RipItRefusesAtOnceAndNothingRunsOrIsWritten)
{
    FakePlatform p;
    MainForm f(p);
    scanned(f);
    const fs::path out = testenv::freshDir("typed-choice");
    f.Text2.text = out.string() + "/";
    ApplyOutputTypeRule(f);
    f.encodeing_type.text = "FOO";
    Command1_Click(f);
    EXPECT_EQ(p.messages, (std::vector<std::string>{"ERROR:\rEncoding Type \"FOO\" is not one of its choices: VCD, "
                                                    "XVCD, SVCD or XSVCD.\rPick one from the list."}));
    EXPECT_TRUE(p.commands.empty());
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(f.Command1.enabled);
    EXPECT_EQ(f.Command1.text, "RIP IT");

    // Without a chain the run's own refusal says what is missing.
    p.messages.clear();
    f.Chain.text = "No DVD/VOB";
    Command1_Click(f);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].find("FOO"), std::string::npos) << p.messages[0];
}

TEST(FirstStartWithoutADisc, SaysHowToOpenAFolderOrAnImageAndOffersTheDialog)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        FakePlatform p;
        p.yesNoAnswers = {yes};
        MainForm f(p);
        MainForm_Load(f);
        EXPECT_TRUE(p.messages.empty());
        ASSERT_EQ(p.questions.size(), 1u);
        EXPECT_EQ(p.questions[0], "No DVD Disc Found\r\rTo convert a DVD-Video folder (the folder that holds "
                                  "VIDEO_TS) or an ISO image, open it with the \"..\" button beside \"Input From\". "
                                  "Tarnwick remembers it for its next start.\r\rOpen a folder or an image now?");
        // Yes opens the dialog of "..".
        EXPECT_EQ(p.openDialogs.size(), yes ? 1u : 0u);
        if (yes) {
            EXPECT_EQ(p.openDialogs[0].first, "Open TWK File For Input");
        }
        EXPECT_TRUE(f.Command1.enabled && f.Chain.enabled);
    }
    // The Scan DVD button keeps its plain message.
    FakePlatform p;
    MainForm f(p);
    Command6_Click(f);
    EXPECT_EQ(p.messages, std::vector<std::string>{"No DVD Disc Found"});
    EXPECT_TRUE(p.questions.empty());
}
