// SPDX-License-Identifier: GPL-3.0-or-later
// RIP IT through the window (Qt offscreen) on a generated disc, with the real tools: what the
// widgets show while each tool runs and when the final message comes, and how the window is
// left afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <deque>

#include "app/main_form.h"
#include "e2e_support.h"
#include "platform/linux_platform.h"
#include "run/run_messages.h"
#include "support/quiet_desktop.h"
#include "ui/main_window.h"

using namespace e2e;
using tw::Command;

namespace {

// The real platform, with the application folder of a private copy, message boxes that answer
// at once, a folder picker with a given answer, and a power-off that is only counted.
class WindowPlatform : public tw::LinuxPlatform, public testenv::QuietDesktop {
public:
    fs::path app;
    std::string folderAnswer;
    std::vector<std::string> messages;
    int powerOffs = 0;
    std::function<void(const std::string &)> onMessage;
    std::function<void(const Command &)> onRun;
    // Each line a tool prints, as the run reads it.
    std::function<void(const Command &, const std::string &)> onToolLine;
    std::vector<std::string> questions;
    std::deque<bool> answers; // of the Yes/No questions; No when none is left

    std::string appFolder() const override { return app.string(); }
    void messageBox(const std::string &text, const std::string &) override
    {
        messages.push_back(text);
        if (onMessage)
            onMessage(text);
    }
    bool askYesNo(const std::string &text, const std::string &) override
    {
        questions.push_back(text);
        const bool a = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }
    std::string browseForFolder(const std::string &, const std::string &) override { return folderAnswer; }
    bool powerOff() override
    {
        ++powerOffs;
        return false;
    }
    tw::CommandOutcome runCommand(const Command &cmd, const std::function<void(const std::string &)> &onLine) override
    {
        if (onRun)
            onRun(cmd);
        if (!onToolLine || !onLine)
            return LinuxPlatform::runCommand(cmd, onLine);
        return LinuxPlatform::runCommand(cmd, [&](const std::string &line) {
            onLine(line);
            onToolLine(cmd, line);
        });
    }
};

// The step labels and DONE marks the window shows now, as "1 1d 2 ...".
std::string shownSteps(tw::MainWindow &w)
{
    std::string s;
    const char *names[] = {"step1", "step1done", "Step2", "step2done", "step3", "step3done",
                           "step4", "step4done", "step5", "step5done", "step6", "step6done"};
    const char *shortNames[] = {"1", "1d", "2", "2d", "3", "3d", "4", "4d", "5", "5d", "6", "6d"};
    for (int i = 0; i < 12; ++i)
        if (!w.widget(names[i])->isHidden())
            s += std::string(s.empty() ? "" : " ") + shortNames[i];
    return s;
}

bool enabled(tw::MainWindow &w, const char *name)
{
    return w.widget(name)->isEnabled();
}

void click(tw::MainWindow &w, const char *button)
{
    static_cast<QPushButton *>(w.widget(button))->click();
}

void choose(tw::MainWindow &w, const char *combo, const QString &item)
{
    auto *b = static_cast<QComboBox *>(w.widget(combo));
    const int i = b->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    b->setCurrentIndex(i);
    emit b->activated(i);
}

struct Window {
    WindowPlatform platform;
    std::unique_ptr<tw::MainForm> form;
    std::unique_ptr<tw::MainWindow> window;

    Window(const std::string &name, const fs::path &discFolder, const fs::path &out)
    {
        platform.app = copyApp(name);
        ::setenv("TARNWICK_DRIVES", discFolder.c_str(), 1);
        form = std::make_unique<tw::MainForm>(platform);
        window = std::make_unique<tw::MainWindow>(*form);
        window->show();
        click(*window, "Command6"); // Scan DVD
        platform.folderAnswer = out.string();
        click(*window, "Command5"); // the output folder
        platform.messages.clear();
    }
    ~Window()
    {
        window.reset();
        form.reset();
        ::unsetenv("TARNWICK_DRIVES");
        fs::remove_all(platform.app.parent_path());
    }
};

// The controls a run disables (Quit, Command4, stays usable: it asks whether to stop the run).
// RIP IT is not among them: it reads "Stop" then.
const char *kFrozen[] = {"Chain",          "Text1",        "Combo1",          "Combo2",  "Combo3",
                         "Combo4",         "Command5",     "Command6",        "Combo5",  "filesplit",
                         "encodeing_type", "xvcd_cd_type", "xvcd_cd_ammount", "Command7"};

} // namespace

TEST(WindowRun, BinCueImageVcdPalShowsEachStepAsItsToolRuns)
{
    const fs::path out = testenv::freshDir("window-image");
    Window win("window-image", testenv::disc("pal169"), out);
    tw::MainWindow &w = *win.window;
    ASSERT_EQ(win.form->Chain.text, "VTS(01) PRG(1) 00:00:20.00 {20}");
    ASSERT_EQ(win.form->Text2.text, out.string());
    choose(w, "Combo5", "Make Bin/Cue Image");
    static_cast<QAbstractButton *>(w.widget("shutdownwhendone"))->click();

    std::vector<std::string> seen; // tool: steps shown, while it runs
    win.platform.onRun = [&](const Command &cmd) {
        std::string frozen;
        for (const char *c : kFrozen)
            if (enabled(w, c))
                frozen += std::string(" ") + c;
        seen.push_back(fs::path(cmd.program).filename().string() + ": " + shownSteps(w) +
                       (frozen.empty() ? "" : " ENABLED" + frozen) + (enabled(w, "Command2") ? "" : " HELP-OFF") +
                       (enabled(w, "Command4") ? "" : " QUIT-OFF"));
    };
    std::string atMessage;
    int powerOffsAtMessage = -1;
    win.platform.onMessage = [&](const std::string &) {
        atMessage = shownSteps(w) + " " + static_cast<QPushButton *>(w.widget("Command1"))->text().toStdString();
        powerOffsAtMessage = win.platform.powerOffs;
    };
    click(w, "Command1");

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "vStrip: 1",
                        "ChapterXtractor: 1",
                        "dvd2avi: 1 1d 2",
                        "besweet: 1 1d 2 2d 3",
                        "TMPGEnc: 1 1d 2 2d 3 3d 4 4d 5",
                        "vcdxbuild: 1 1d 2 2d 3 3d 4 4d 5 5d 6",
                    }));
    ASSERT_EQ(win.platform.messages.size(), 1u);
    EXPECT_EQ(win.platform.messages[0].rfind("Process Complete, Your new Bin/Cue Image(s) are located in " +
                                                 out.string() + "/\r\rNOTE:\rTo burn to CD-R",
                                             0),
              0u)
        << win.platform.messages[0];
    EXPECT_EQ(atMessage, "1 1d 2 2d 3 3d 4 4d 5 5d 6 6d Stop"); // the run ends after the message
    EXPECT_EQ(powerOffsAtMessage, 1);                           // asked for, before the message
    // The window afterwards: no step shown, the choices usable again.
    EXPECT_EQ(shownSteps(w), "");
    for (const char *c : kFrozen)
        EXPECT_TRUE(enabled(w, c) || std::string(c) == "filesplit" || std::string(c).rfind("xvcd", 0) == 0) << c;
    EXPECT_TRUE(enabled(w, "Command1"));
    EXPECT_EQ(static_cast<QLabel *>(w.widget("Label9"))->text(), "Progress");
    EXPECT_EQ(names(out), (std::vector<std::string>{"pal169.bin", "pal169.cue", "pal169.mpg"}));
    EXPECT_EQ(entryCount(out / "pal169.cue"), 4);
}

TEST(WindowRun, AFailedStepStopsWithoutCompletionOrPowerOff)
{
    const fs::path out = testenv::freshDir("window-fail");
    Window win("window-fail", testenv::disc("pal169"), out);
    standIn(win.platform.app, "dvd2avi/dvd2avi", kGivesUp);
    tw::MainWindow &w = *win.window;
    static_cast<QAbstractButton *>(w.widget("shutdownwhendone"))->click();
    std::string atMessage;
    win.platform.onMessage = [&](const std::string &) { atMessage = shownSteps(w); };
    click(w, "Command1");

    ASSERT_EQ(win.platform.messages.size(), 1u);
    // The project is a work file, in the run's work folder.
    const std::string said = win.platform.messages[0];
    const std::string before = "ERROR: Step 2: Frame Serving with DVD2AVI stopped.\rdvd2avi left no usable " +
                               out.string() + "/.tarnwick-work-";
    const std::string after = "/Riped.d2v.\rThe last words of dvd2avi:\r    stand-in: cannot go on, giving up";
    EXPECT_EQ(said.rfind(before, 0), 0U) << said;
    EXPECT_TRUE(said.size() == before.size() + 6 + after.size() && said.ends_with(after)) << said;
    EXPECT_EQ(atMessage, "1 1d 2");
    EXPECT_EQ(win.platform.powerOffs, 0);
    EXPECT_EQ(shownSteps(w), "");
    for (const char *c : {"Chain", "Text1", "Combo5", "Command1", "Command6", "Command7", "encodeing_type"})
        EXPECT_TRUE(enabled(w, c)) << c;
    EXPECT_FALSE(fs::exists(out / "Riped.d2v"));
}

TEST(WindowRun, TheDiscGoneBeforeRipItGivesTheRipMessage)
{
    const fs::path disc = testenv::freshDir("window-gone-disc") / "pal169";
    fs::copy(testenv::disc("pal169"), disc, fs::copy_options::recursive);
    const fs::path out = testenv::freshDir("window-gone");
    Window win("window-gone", disc, out);
    ASSERT_EQ(win.form->Text1.text, "pal169");
    fs::remove_all(disc);
    click(*win.window, "Command1");
    EXPECT_EQ(win.platform.messages, (std::vector<std::string>{"Could Not Find A DVD Disc"}));
    EXPECT_EQ(shownSteps(*win.window), "");
    EXPECT_TRUE(enabled(*win.window, "Command1"));
    EXPECT_TRUE(names(out).empty());
}

namespace {

// How the user asks to stop: the Quit button, the window's close box, or Escape.
enum class Ask { Quit, Close, Escape };

void ask(tw::MainWindow &w, Ask how)
{
    switch (how) {
    case Ask::Quit:
        click(w, "Command4");
        break;
    case Ask::Close:
        w.close();
        break;
    case Ask::Escape: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        break;
    }
    }
}

} // namespace

// Stop during the rip, the audio and the encode (real tools): the user is asked "Stop the
// conversion?"; Yes ends the tool, removes what its step began, shows no completion message,
// never powers off, and leaves the window as at the end of a run. No lets the run finish.
TEST(WindowRun, AStopAskedDuringAStepLeavesNothingPartial)
{
    struct Case {
        std::string tool; // the tool whose progress line triggers the question
        int atPercent;
        Ask how;
        bool answer;
        std::string steps;             // the labels shown when the question came
        std::vector<std::string> left; // the output folder afterwards
    } cases[] = {
        {"vStrip", 0, Ask::Quit, true, "1", {}},
        {"besweet", 0, Ask::Close, true, "1 1d 2 2d 3", {}},
        {"TMPGEnc", 5, Ask::Escape, true, "1 1d 2 2d 3 3d 4 4d 5", {}},
        {"TMPGEnc", 5, Ask::Quit, false, "1 1d 2 2d 3 3d 4 4d 5", {"pal169.bin", "pal169.cue", "pal169.mpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool + (c.answer ? " Yes" : " No"));
        const fs::path out = testenv::freshDir("window-stop");
        Window win("window-stop", testenv::disc("pal169"), out);
        tw::MainWindow &w = *win.window;
        choose(w, "Combo5", "Make Bin/Cue Image");
        static_cast<QAbstractButton *>(w.widget("shutdownwhendone"))->click();
        win.platform.answers = {c.answer};
        std::string stepsAtQuestion, titleAtQuestion;
        bool barShown = false;
        int barAtQuestion = -1;
        bool asked = false;
        win.platform.onToolLine = [&](const Command &cmd, const std::string &line) {
            const std::string tool = fs::path(cmd.program).filename().string();
            if (asked || tool != c.tool || line.rfind("progress: ", 0) != 0 || tw::ProgressPercent(line) < c.atPercent)
                return;
            if (tool == "vStrip" && std::find(cmd.args.begin(), cmd.args.end(), "-$1024") == cmd.args.end())
                return; // the rip, not a scan
            asked = true;
            stepsAtQuestion = shownSteps(w);
            titleAtQuestion = w.windowTitle().toStdString();
            auto *bar = static_cast<QProgressBar *>(w.widget("ProgressBar1"));
            barShown = !bar->isHidden();
            barAtQuestion = bar->value();
            ask(w, c.how);
        };
        click(w, "Command1");

        ASSERT_TRUE(asked) << (win.platform.messages.empty() ? std::string("no message") : win.platform.messages[0]);
        EXPECT_EQ(win.platform.questions, (std::vector<std::string>{"Stop the conversion?"}));
        EXPECT_EQ(stepsAtQuestion, c.steps);
        // The bar shows the whole run's percent, as the title does: past the finished steps' share.
        EXPECT_TRUE(barShown);
        EXPECT_EQ(titleAtQuestion, std::to_string(barAtQuestion) + "% - Tarnwick v1.15a");
        if (c.steps.find("1d") != std::string::npos) {
            EXPECT_GT(barAtQuestion, 0);
        }
        EXPECT_LT(barAtQuestion, 100);
        ASSERT_EQ(win.platform.messages.size(), 1u);
        if (c.answer) {
            EXPECT_EQ(win.platform.messages[0].rfind("Conversion stopped\r", 0), 0u) << win.platform.messages[0];
            EXPECT_EQ(win.platform.powerOffs, 0);
        } else {
            EXPECT_EQ(win.platform.messages[0].rfind("Process Complete, Your new Bin/Cue Image(s) are located in", 0),
                      0u)
                << win.platform.messages[0];
            EXPECT_EQ(win.platform.powerOffs, 1);
        }
        // Delete Temp Files is checked: only what stays after any run is left, nothing partial.
        EXPECT_EQ(names(out), c.left);
        // The window as at the end of a run, still open.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(shownSteps(w), "");
        for (const char *k : {"Chain", "Text1", "Combo5", "Command1", "Command4", "Command6", "Command7"})
            EXPECT_TRUE(enabled(w, k)) << k;
        EXPECT_EQ(static_cast<QLabel *>(w.widget("Label9"))->text(), "Progress");
        EXPECT_EQ(w.windowTitle(), "Tarnwick v1.15a");
        EXPECT_TRUE(w.widget("ProgressBar1")->isHidden());
        fs::remove_all(out);
    }
}

namespace {

// Every control of the window as the user sees it: usable or not, shown or not, the colour of
// its text, and its text (a check box's mark).
std::vector<std::string> controlTable(tw::MainWindow &w)
{
    std::vector<std::string> rows;
    for (const tw::Control *c : w.form().controls()) {
        QWidget *x = w.widget(c->name);
        QString text;
        if (auto *l = qobject_cast<QLabel *>(x))
            text = l->text();
        else if (auto *b = qobject_cast<QComboBox *>(x))
            text = b->currentText();
        else if (auto *e = qobject_cast<QLineEdit *>(x))
            text = e->text();
        else if (auto *k = qobject_cast<QCheckBox *>(x))
            text = k->text() + (k->isChecked() ? " [x]" : " [ ]");
        else if (auto *p = qobject_cast<QAbstractButton *>(x))
            text = p->text();
        const QPalette::ColorGroup group = x->isEnabled() ? QPalette::Active : QPalette::Disabled;
        rows.push_back(c->name + (x->isEnabled() ? " on" : " off") + (x->isHidden() ? " hidden" : "") + " " +
                       x->palette().color(group, x->foregroundRole()).name().toStdString() + " \"" +
                       text.toStdString() + "\"");
    }
    rows.push_back("title \"" + w.windowTitle().toStdString() + "\"");
    rows.push_back(std::string("ProgressBar1") + (w.widget("ProgressBar1")->isHidden() ? " hidden" : " shown"));
    return rows;
}

// True for the tool line at which a test acts: vStrip's first progress line of the rip.
bool ripProgress(const Command &cmd, const std::string &line)
{
    return fs::path(cmd.program).filename() == "vStrip" && line.rfind("progress: ", 0) == 0 &&
           std::find(cmd.args.begin(), cmd.args.end(), "-$1024") != cmd.args.end();
}

} // namespace

// During a run RIP IT reads "Stop"; a click on it stops the run at once, with no question, as
// Quit's Yes does; afterwards it reads "RIP IT" again. "Input From" shows the folder being read.
TEST(WindowRun, RipItReadsStopDuringARunAndStopsItWithoutAQuestion)
{
    const fs::path out = testenv::freshDir("window-stop-button");
    Window win("window-stop-button", testenv::disc("pal169"), out);
    tw::MainWindow &w = *win.window;
    auto *ripIt = static_cast<QPushButton *>(w.widget("Command1"));
    EXPECT_EQ(ripIt->text(), "RIP IT");
    std::string atRip;
    win.platform.onToolLine = [&](const Command &cmd, const std::string &line) {
        if (!atRip.empty() || !ripProgress(cmd, line))
            return;
        atRip = ripIt->text().toStdString() + (ripIt->isEnabled() ? " on, " : " off, ") +
                static_cast<QPushButton *>(w.widget("Command4"))->text().toStdString() + ", " +
                static_cast<QLineEdit *>(w.widget("Text3"))->text().toStdString();
        ripIt->click();
    };
    ripIt->click();

    EXPECT_EQ(atRip, "Stop on, Quit, " + testenv::disc("pal169").string());
    EXPECT_TRUE(win.platform.questions.empty());
    ASSERT_EQ(win.platform.messages.size(), 1u);
    EXPECT_EQ(win.platform.messages[0].rfind("Conversion stopped\r", 0), 0u) << win.platform.messages[0];
    EXPECT_EQ(win.platform.powerOffs, 0);
    EXPECT_TRUE(names(out).empty());
    EXPECT_EQ(ripIt->text(), "RIP IT");
    EXPECT_TRUE(ripIt->isEnabled());
    EXPECT_EQ(shownSteps(w), "");
}

// A run stopped with the Stop button leaves every control, label and text exactly as a completed
// run of the same choices does, and as they were before the run.
TEST(WindowRun, AStoppedRunLeavesEveryControlAsACompletedOne)
{
    for (const char *type : {"VCD", "SVCD", "XVCD"}) {
        SCOPED_TRACE(type);
        const fs::path out = testenv::freshDir("window-stop-table");
        Window win("window-stop-table", testenv::disc("pal169"), out);
        tw::MainWindow &w = *win.window;
        choose(w, "encodeing_type", type);
        const std::vector<std::string> before = controlTable(w);

        bool stopAsked = false;
        win.platform.onToolLine = [&](const Command &cmd, const std::string &line) {
            if (stopAsked || !ripProgress(cmd, line))
                return;
            stopAsked = true;
            click(w, "Command1");
        };
        click(w, "Command1");
        ASSERT_TRUE(stopAsked);
        ASSERT_EQ(win.platform.messages.size(), 1u);
        ASSERT_EQ(win.platform.messages[0].rfind("Conversion stopped\r", 0), 0u) << win.platform.messages[0];
        const std::vector<std::string> stopped = controlTable(w);

        win.platform.onToolLine = nullptr;
        win.platform.messages.clear();
        click(w, "Command1");
        ASSERT_EQ(win.platform.messages.size(), 1u);
        ASSERT_EQ(win.platform.messages[0].rfind("Process Complete", 0), 0u) << win.platform.messages[0];
        const std::vector<std::string> completed = controlTable(w);

        EXPECT_EQ(stopped, completed);
        EXPECT_EQ(completed, before);
        fs::remove_all(out);
    }
}

// A text typed into a list that is none of its choices is refused at RIP IT, naming the list and
// its choices; nothing runs and nothing is written.
TEST(WindowRun, ATypedTextThatIsNoChoiceIsRefusedBeforeAnythingRuns)
{
    const fs::path out = testenv::freshDir("window-typed");
    Window win("window-typed", testenv::disc("pal169"), out);
    tw::MainWindow &w = *win.window;
    auto *type = static_cast<QComboBox *>(w.widget("encodeing_type"));
    type->lineEdit()->selectAll();
    type->lineEdit()->insert(QStringLiteral("FOO"));
    int runs = 0;
    win.platform.onRun = [&](const Command &) { ++runs; };
    click(w, "Command1");
    EXPECT_EQ(win.platform.messages, (std::vector<std::string>{"ERROR:\rEncoding Type \"FOO\" is not one of its "
                                                               "choices: VCD, XVCD, SVCD or XSVCD.\rPick one from "
                                                               "the list."}));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(names(out).empty());
    EXPECT_EQ(static_cast<QPushButton *>(w.widget("Command1"))->text(), "RIP IT");
    EXPECT_EQ(type->currentText(), "FOO"); // left for the user to correct
}
