// SPDX-License-Identifier: GPL-3.0-or-later
// The discs chosen with "..": what "Input From" shows, which texts name a disc, and the list of
// remembered discs.
#include <gtest/gtest.h>

#include "scan/chosen_discs.h"
#include "support/fake_platform.h"

using namespace tw;

TEST(ChosenDiscs, InputFromNamesADiscUnlessItIsAnInfoFile)
{
    const std::pair<const char *, bool> cases[] = {
        {"DVD-ROM DRIVE", true},   {"/films/Film.iso", true}, {"/films/FILM", true},       {"  /films/FILM  ", true},
        {"/r/Movie_1.twk", false}, {"/r/RIPED_1.TWK", false}, {" /r/riped_1.twk ", false},
    };
    for (const auto &[text, disc] : cases)
        EXPECT_EQ(InputIsDisc(text), disc) << text;
}

TEST(ChosenDiscs, TheLastEightAreRememberedMostRecentFirst)
{
    FakePlatform p;
    for (int i = 1; i <= 10; ++i)
        ChooseDisc(p, "/films/F" + std::to_string(i) + ".iso/");
    ChooseDisc(p, "/films/F5.iso/"); // chosen again: moves to the front, no twin
    const auto remembered = RememberedDiscs(p);
    EXPECT_EQ(remembered,
              (std::vector<std::string>{"/films/F5.iso/", "/films/F10.iso/", "/films/F9.iso/", "/films/F8.iso/",
                                        "/films/F7.iso/", "/films/F6.iso/", "/films/F4.iso/", "/films/F3.iso/"}));
    EXPECT_EQ(ChosenDisc(), "/films/F5.iso/");
    // "Input From" shows a chosen or remembered disc, or a folder or image standing in for a drive,
    // by its path; a disc in a drive as the drive.
    p.driveList = {{"/media/cdrom/", true}, {"/films/STAND_IN/", true, true}};
    EXPECT_EQ(InputFromText(p, "/films/F5.iso/"), "/films/F5.iso");
    EXPECT_EQ(InputFromText(p, "/films/F3.iso/"), "/films/F3.iso");
    EXPECT_EQ(InputFromText(p, "/films/STAND_IN/"), "/films/STAND_IN");
    EXPECT_EQ(InputFromText(p, "/media/cdrom/"), "DVD-ROM DRIVE");
    EXPECT_EQ(InputFromText(p, "-"), "DVD-ROM DRIVE");
    ClearChosenDisc();
}
