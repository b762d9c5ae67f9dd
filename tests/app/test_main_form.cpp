// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "app/main_form.h"
#include "support/fake_platform.h"

using namespace tw;

// Names are unique, find returns the same pointer that controls() lists, and each control has a
// positive width. There are 55 controls, and an unknown name gives nullptr.
TEST(MainForm, EveryControlOnceByItsName)
{
    FakePlatform p;
    MainForm f(p);
    std::set<std::string> names;
    for (auto *c : f.controls()) {
        // insert(...).second is false when the name was already in the set, which would mark a
        // duplicate.
        EXPECT_TRUE(names.insert(c->name).second) << c->name;
        EXPECT_EQ(f.find(c->name), c);
        EXPECT_GT(c->width, 0) << c->name;
    }
    EXPECT_EQ(names.size(), 55u);
    EXPECT_EQ(f.find("nothing"), nullptr);
    EXPECT_EQ(f.caption, "Tarnwick v1.15a");
}

// Each row gives a control's initial text, the number of its list items, and its left, top, width
// and height as laid out.
TEST(MainForm, InitialTextsAndLists)
{
    FakePlatform p;
    MainForm f(p);
    struct {
        const char *name;
        const char *text;
        size_t items;
        int l, t, w, h;
    } cases[] = {
        {"Text3", "DVD-ROM DRIVE", 0, 1800, 1320, 2775, 285},
        {"Chain", "No DVD/VOB", 0, 1680, 600, 3015, 315},
        {"Combo1", "No DVD/VOB", 2, 1680, 960, 3015, 315},
        {"Combo2", "No DVD/VOB", 8, 1680, 1320, 3015, 315},
        {"Combo4", "No DVD/VOB", 0, 1680, 1680, 3015, 315},
        {"Combo3", "Normal", 6, 1680, 240, 3135, 315},
        {"encodeing_type", "VCD", 4, 1680, 600, 3135, 315},
        {"xvcd_cd_type", "74min 650MB CD-R", 3, 1680, 960, 3135, 315},
        {"xvcd_cd_ammount", "1", 5, 1680, 1320, 3135, 315},
        {"xvcd_video_bitrate", "", 0, 1080, 1680, 855, 255},
        {"xvcd_audio_bitrate", "", 0, 3960, 1680, 855, 255},
        {"Text1", "Movie", 0, 1200, 720, 2535, 285},
        {"filesplit", "No Split (1 File Output)", 4, 1200, 1080, 2535, 315},
        {"Combo5", "Make MPEG Files", 3, 1200, 1440, 2535, 315},
        {"Command1", "RIP IT", 0, 120, 5400, 3615, 375},
        {"step5", "Step 5: Encodeing Video With TMPGEnc", 0, 5280, 4680, 3015, 255},
        {"step6done", "DONE", 0, 8400, 4920, 1215, 255},
    };
    for (const auto &c : cases) {
        const Control *k = f.find(c.name);
        // ASSERT stops this case before a null pointer is dereferenced below.
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->text, c.text) << c.name;
        EXPECT_EQ(k->items.size(), c.items) << c.name;
        EXPECT_EQ(k->left, c.l) << c.name;
        EXPECT_EQ(k->top, c.t) << c.name;
        EXPECT_EQ(k->width, c.w) << c.name;
        EXPECT_EQ(k->height, c.h) << c.name;
    }
    EXPECT_EQ(f.Combo2.items[2], "16:9 525 line (NTSC)");
    EXPECT_EQ(f.Combo3.items[5], "Motion estimate search (fast)");
    EXPECT_EQ(f.Combo5.items[2], "Only Rip Vob's");
    EXPECT_EQ(f.Command6.tooltip,
              "Will scan the currently inserted DVD disc and populate the \"Program Chain\", \"Video Format\", "
              "\"Aspect Ratio\" and \"Audio Track\" menus, ready to rip.");
    EXPECT_EQ(f.Label2.tooltip, "Select the final type of output you would like, MPEG File, Bin/Cue Image oe just "
                                "rip the Vob's for conversion later.");
    // Checked non-empty first, because back() on an empty string is undefined.
    EXPECT_FALSE(f.Text2.text.empty());
    EXPECT_EQ(f.Text2.text.back(), '/');
}

// Every control starts enabled and the step labels start hidden. The dialog starts with the
// info-file-only filter, while Command7 passes its own wider filter, as test_info_file shows.
TEST(MainForm, InitialStates)
{
    FakePlatform p;
    MainForm f(p);
    EXPECT_TRUE(f.deletetempfiles.checked);
    EXPECT_FALSE(f.shutdownwhendone.checked);
    EXPECT_TRUE(f.Text3.locked);
    EXPECT_TRUE(f.Text2.locked);
    EXPECT_FALSE(f.Text1.locked);
    for (const char *n : {"step1", "step1done", "Step2", "step2done", "step3", "step3done", "step4", "step4done",
                          "step5", "step5done", "step6", "step6done"})
        EXPECT_FALSE(f.find(n)->visible) << n;
    for (auto *c : f.controls())
        EXPECT_TRUE(c->enabled) << c->name;
    // The timer starts disabled with an interval of 10000.
    EXPECT_EQ(f.Timer1.interval, 10000);
    EXPECT_FALSE(f.Timer1.enabled);
    EXPECT_EQ(f.CommonDialog1.title, "Open TWK File For Input");
    EXPECT_EQ(f.CommonDialog1.filter, "Tarnwick Info File (*.TWK)|*.twk");
    EXPECT_FALSE(f.About.visible);
    EXPECT_FALSE(f.Scan.visible);
}
