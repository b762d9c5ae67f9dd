// SPDX-License-Identifier: GPL-3.0-or-later
// The run's progress figures on a clock the test moves: step percent, speed, the step's and the
// whole run's time left, and their texts.
#include <gtest/gtest.h>

#include "run/run_progress.h"

using namespace tw;

namespace {

struct Clocked {
    double now = 100;
    RunProgress::Clock clock()
    {
        return [this] { return now; };
    }
};

// A 120 s PAL film: rip 1 unit, audio 1 unit, encode 8 units.
RunProgress threeSteps(Clocked &c)
{
    return RunProgress({{RunStepKind::Rip, 1}, {RunStepKind::Audio, 1}, {RunStepKind::Encode, 8}}, 120, 25, c.clock());
}

} // namespace

TEST(RunProgress, StepFiguresComeFromTheStepsOwnPace)
{
    Clocked c;
    RunProgress p = threeSteps(c);
    p.startStep(RunStepKind::Rip);
    RunFigures f = p.figures();
    EXPECT_EQ(f.stepPercent, 0);
    EXPECT_FALSE(f.stepSecondsLeft);
    EXPECT_FALSE(f.realTime);

    c.now += 5;
    p.toolPercent(25);
    f = p.figures();
    EXPECT_EQ(f.stepPercent, 25);
    ASSERT_TRUE(f.stepSecondsLeft);
    EXPECT_DOUBLE_EQ(*f.stepSecondsLeft, 15); // a quarter in 5 s: three quarters in 15 s
    ASSERT_TRUE(f.realTime);
    EXPECT_DOUBLE_EQ(*f.realTime, 6); // 30 s of film in 5 s
    EXPECT_FALSE(f.framesPerSecond);
    EXPECT_EQ(f.runPercent, 2);     // 0.25 of 1 unit out of 10
    EXPECT_FALSE(f.runSecondsLeft); // no step has finished yet
}

TEST(RunProgress, AToolsStartUpDoesNotSlowItsPace)
{
    Clocked c;
    RunProgress p({{RunStepKind::Encode, 1}}, 100, 25, c.clock());
    p.startStep(RunStepKind::Encode);
    p.toolPercent(0);
    c.now += 5; // 4 s of start-up, then 10% in 1 s
    p.toolPercent(10);
    ASSERT_TRUE(p.figures().stepSecondsLeft);
    EXPECT_DOUBLE_EQ(*p.figures().stepSecondsLeft, 45); // nothing better known yet
    c.now += 1;
    p.toolPercent(20);
    const RunFigures f = p.figures();
    ASSERT_TRUE(f.stepSecondsLeft);
    EXPECT_DOUBLE_EQ(*f.stepSecondsLeft, 8); // 10% a second from the first report on
    ASSERT_TRUE(f.framesPerSecond);
    EXPECT_DOUBLE_EQ(*f.framesPerSecond, 250); // 10 s of film a second
}

TEST(RunProgress, TheEncoderCountsFramesPerSecond)
{
    Clocked c;
    RunProgress p({{RunStepKind::Encode, 1}}, 120, 25, c.clock());
    p.startStep(RunStepKind::Encode);
    c.now += 10;
    p.toolPercent(50);
    const RunFigures f = p.figures();
    ASSERT_TRUE(f.framesPerSecond);
    EXPECT_DOUBLE_EQ(*f.framesPerSecond, 150); // 60 s x 25 frames in 10 s
    EXPECT_FALSE(f.realTime);
}

TEST(RunProgress, AStepOfSeveralToolsSharesItEqually)
{
    Clocked c;
    RunProgress p = threeSteps(c);
    p.startStep(RunStepKind::Audio, 2);
    p.toolPercent(100, 0);
    EXPECT_EQ(p.figures().stepPercent, 50);
    p.toolPercent(50, 1);
    EXPECT_EQ(p.figures().stepPercent, 75);
}

TEST(RunProgress, TheWholeRunsTimeLeftFollowsWhatTheFinishedStepsCost)
{
    Clocked c;
    RunProgress p = threeSteps(c);
    p.startStep(RunStepKind::Rip);
    c.now += 10; // 1 unit cost 10 s
    p.toolPercent(100);
    p.endStep();
    RunFigures f = p.figures();
    EXPECT_EQ(f.runPercent, 10);
    ASSERT_TRUE(f.runSecondsLeft);
    EXPECT_DOUBLE_EQ(*f.runSecondsLeft, 90); // 9 units to come at 10 s each

    p.startStep(RunStepKind::Audio);
    c.now += 10;
    p.toolPercent(50); // its own pace: 10 s more
    f = p.figures();
    EXPECT_EQ(f.runPercent, 15);
    ASSERT_TRUE(f.runSecondsLeft);
    // 20 s for 1.5 units so far (13.33 s a unit): the encoder's 8 units plus the audio's own 10 s.
    EXPECT_NEAR(*f.runSecondsLeft, 8 * 20.0 / 1.5 + 10, 1e-9);
}

TEST(RunProgress, TimeLeftFallsAsASteadyRunGoes)
{
    // Every unit of weight really costs 4 s: each estimate after the first step is exact, and
    // none is higher than the one before.
    Clocked c;
    RunProgress p = threeSteps(c);
    const double cost[] = {4, 4, 32};
    const RunStepKind kinds[] = {RunStepKind::Rip, RunStepKind::Audio, RunStepKind::Encode};
    double previous = 1e9;
    double spent = 0;
    for (int s = 0; s < 3; ++s) {
        p.startStep(kinds[s]);
        for (int pct = 10; pct <= 100; pct += 10) {
            c.now += cost[s] / 10;
            spent += cost[s] / 10;
            p.toolPercent(pct);
            const RunFigures f = p.figures();
            if (s == 0)
                continue;
            ASSERT_TRUE(f.runSecondsLeft);
            EXPECT_NEAR(*f.runSecondsLeft, 40 - spent, 1e-6) << s << " " << pct;
            EXPECT_LE(*f.runSecondsLeft, previous + 1e-9);
            previous = *f.runSecondsLeft;
        }
        p.endStep();
    }
    EXPECT_EQ(p.figures().runPercent, 100);
}

TEST(RunProgress, AStepOutsideThePlanIsAddedWithoutWeight)
{
    Clocked c;
    RunProgress p({{RunStepKind::Encode, 1}}, 60, 25, c.clock());
    p.startStep(RunStepKind::BatchList);
    c.now += 1;
    p.toolPercent(100);
    EXPECT_EQ(p.figures().runPercent, 0);
    p.endStep();
    EXPECT_FALSE(p.figures().runSecondsLeft); // a weightless step says nothing of the rest
}

TEST(RunProgress, EncoderWeightFollowsTheQuality)
{
    EXPECT_LT(RunStepWeight(RunStepKind::Encode, Quality::Lowest), RunStepWeight(RunStepKind::Encode));
    EXPECT_GT(RunStepWeight(RunStepKind::Encode, Quality::Highest), RunStepWeight(RunStepKind::Encode, Quality::High));
    EXPECT_EQ(RunStepWeight(RunStepKind::Encode), RunStepWeight(RunStepKind::Encode, Quality::Normal));
    EXPECT_EQ(RunStepWeight(RunStepKind::BatchList), 0);
}

TEST(RunProgress, Texts)
{
    struct Case {
        RunFigures f;
        std::string tool, step, run;
    };
    RunFigures encoding;
    encoding.stepPercent = 42;
    encoding.framesPerSecond = 87.4;
    encoding.stepSecondsLeft = 41;
    encoding.runPercent = 37;
    encoding.runSecondsLeft = 130;
    RunFigures audio;
    audio.stepPercent = 5;
    audio.realTime = 4.26;
    audio.stepSecondsLeft = 3725;
    audio.runPercent = 3;
    RunFigures fastRip;
    fastRip.stepPercent = 60;
    fastRip.realTime = 212.6;
    fastRip.stepSecondsLeft = 0.4;
    RunFigures finished;
    finished.stepPercent = 100;
    finished.framesPerSecond = 90;
    finished.stepSecondsLeft = 0;
    finished.runPercent = 100;
    finished.runSecondsLeft = 0;
    const Case cases[] = {
        {encoding, "TMPGEnc", "TMPGEnc 42%, 87 fps, 0:41 left", "37% of the run, about 2:10 left"},
        {audio, "BeSweet", "BeSweet 5%, 4.3x, 1:02:05 left", "3% of the run"},
        {fastRip, "vStrip", "vStrip 60%, 213x, 0:00 left", "0% of the run"},
        {finished, "TMPGEnc", "TMPGEnc 100%", "100% of the run, about 0:00 left"},
        {RunFigures{}, "", "0%", "0% of the run"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StepProgressText(c.tool, c.f), c.step);
        EXPECT_EQ(RunProgressText(c.f), c.run);
    }
}
