// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/main_form.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "ui/twips.h"

#include <QAbstractItemView>

using namespace tw;
namespace fs = std::filesystem;

namespace {

// Finds a descendant of root with this object name and type. A missing widget is recorded as a
// test failure without stopping the test, and nullptr is returned.
template <class W> W *child(QWidget &root, const char *name)
{
    auto *w = root.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Lets deferred deletes and queued calls run.
void settle()
{
    // Three rounds, so deletes and calls posted while the previous round's events ran are handled
    // too.
    for (int i = 0; i < 3; ++i) {
        // Objects given to deleteLater are deleted here explicitly, because processEvents called
        // outside a running event loop does not reliably handle deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Sends a press and a release at the widget's centre straight to the widget. This works without a
// window system pointer, and the widget handles them as a real click.
void leftClick(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // The press has the left button both as its button and as held. The release sends the left
    // button with no button held.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

} // namespace

TEST(MainWindow, BuiltFromTheState)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    EXPECT_EQ(w.objectName(), "main_form");
    EXPECT_EQ(w.windowTitle(), "Tarnwick v1.15a");
    EXPECT_EQ(w.size(), QSize(607, 391));
    // Equal minimum and maximum sizes make the window a fixed size.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const Control *c : f.controls()) {
        QWidget *x = w.findChild<QWidget *>(QString::fromStdString(c->name));
        ASSERT_NE(x, nullptr) << c->name;
        // The form's place and size; wider only where the text needs it in this machine's fonts.
        const QRect form((c->left + 7) / 15, (c->top + 7) / 15, (c->width + 7) / 15, (c->height + 7) / 15);
        EXPECT_EQ(x->pos(), form.topLeft()) << c->name;
        EXPECT_EQ(x->height(), form.height()) << c->name;
        EXPECT_GE(x->width(), form.width()) << c->name;
        // A control that grew must be exactly as wide as its text needs. Combo boxes are left out
        // of that equality check.
        if (x->width() > form.width() && !qobject_cast<QComboBox *>(x)) {
            EXPECT_EQ(x->width(), x->sizeHint().width()) << c->name;
        }
        EXPECT_EQ(x->toolTip().toStdString(), c->tooltip) << c->name;
    }
    // controls in a frame are its children
    EXPECT_EQ(child<QComboBox>(w, "Chain")->parentWidget(), child<QGroupBox>(w, "Input_Frame"));
    EXPECT_EQ(child<QLineEdit>(w, "Text3")->parentWidget(), &w);
    EXPECT_EQ(child<QComboBox>(w, "Combo2")->count(), 8);
    EXPECT_EQ(child<QComboBox>(w, "Combo2")->currentText(), "No DVD/VOB");
    EXPECT_TRUE(child<QComboBox>(w, "Combo3")->isEditable());
    EXPECT_TRUE(child<QLineEdit>(w, "Text3")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>(w, "Text1")->isReadOnly());
    EXPECT_TRUE(child<QCheckBox>(w, "deletetempfiles")->isChecked());
    EXPECT_TRUE(child<QLabel>(w, "step3")->isHidden());
    EXPECT_EQ(child<QGroupBox>(w, "encoding_frame")->title(), "Encoding");
    EXPECT_EQ(child<QPushButton>(w, "Command1")->text(), "RIP IT");
    EXPECT_FALSE(child<QLabel>(w, "Picture1")->pixmap().isNull()); // the banner
}

TEST(MainWindow, RefreshShowsTheState)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    // Refresh copies the state to the widgets. Each kind is set here: items, visibility, enabled,
    // checked and text.
    f.Chain.items = {"VTS(01) PRG(1) 00:10:05.12 {605.12}", "VTS(01) PRG(2) 00:00:20.00 {20}"};
    f.Chain.text = f.Chain.items[0];
    f.step1.visible = true;
    f.step1done.visible = true;
    f.Command1.enabled = false;
    f.shutdownwhendone.checked = true;
    f.xvcd_video_bitrate.text = "1150";
    f.Refresh();
    auto *chain = child<QComboBox>(w, "Chain");
    EXPECT_EQ(chain->count(), 2);
    EXPECT_EQ(chain->currentText().toStdString(), f.Chain.items[0]);
    EXPECT_FALSE(child<QLabel>(w, "step1")->isHidden());
    EXPECT_FALSE(child<QPushButton>(w, "Command1")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(w, "shutdownwhendone")->isChecked());
    EXPECT_EQ(child<QLabel>(w, "xvcd_video_bitrate")->text(), "1150");
}

TEST(MainWindow, PickingAnItemRunsTheHandlerButStateChangesDoNot)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.load();
    auto *type = child<QComboBox>(w, "encodeing_type");
    // a change from the state: no rule runs
    f.encodeing_type.text = "XVCD";
    // push shows the state in the widgets without running a handler, so the rule that would
    // disable filesplit for XVCD does not run.
    w.push();
    EXPECT_TRUE(f.filesplit.enabled);
    // typing: the state follows, but no rule runs
    type->lineEdit()->setText(QStringLiteral("XSVCD"));
    EXPECT_EQ(f.encodeing_type.text, "XSVCD");
    EXPECT_TRUE(f.filesplit.enabled);
    // picking an item: the rule runs and the widgets show it
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(f.encodeing_type.text, "XVCD");
    EXPECT_FALSE(f.filesplit.enabled);
    EXPECT_FALSE(child<QComboBox>(w, "filesplit")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(w, "xvcd_cd_type")->isEnabled());

    auto *output = child<QComboBox>(w, "Combo5");
    // The third output item is "Only Rip Vob's"; picking it disables the encoding type box.
    emit output->activated(2);
    EXPECT_EQ(f.Combo5.text, "Only Rip Vob's");
    EXPECT_FALSE(type->isEnabled());
}

TEST(MainWindow, FileNameCheckWhenTheFocusLeaves)
{
    // Text2 points the check at this folder, which already holds Taken.mpg.
    auto dir = testenv::freshDir("ui-filename");
    std::ofstream(dir / "Taken.mpg") << "x";
    FakePlatform p;
    MainForm f(p);
    f.Text2.text = dir.string();
    MainWindow w(f);
    w.show();
    // Without an active window, setFocus gives no focus, and no focus-out event would start the
    // name check.
    QApplication::setActiveWindow(&w);
    auto *name = child<QLineEdit>(w, "Text1");
    name->setFocus(Qt::OtherFocusReason);
    // The check drops an extension whatever its case: "Clip.MPEG" becomes "Clip".
    name->setText(QStringLiteral("Clip.MPEG"));
    // Moving the focus to another control is what starts the check.
    child<QComboBox>(w, "Combo3")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(f.Text1.text, "Clip");
    EXPECT_EQ(name->text(), "Clip");

    name->setFocus(Qt::OtherFocusReason);
    // A name with a path part is refused with one message, and the field still shows "Clip"
    // afterwards.
    name->setText(QStringLiteral("../Clip"));
    child<QComboBox>(w, "Combo3")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(name->text(), "Clip");
    ASSERT_EQ(p.messages.size(), 1u);

    name->setFocus(Qt::OtherFocusReason);
    // Matched against Taken.mpg regardless of case. The name is reset to "Movie" and a second
    // message is shown.
    name->setText(QStringLiteral("taken"));
    child<QComboBox>(w, "Combo3")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(name->text(), "Movie");
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[1], "File Already Exists");
    fs::remove_all(dir);
}

TEST(MainWindow, AboutOneAtATimeAndSweetClosesIt)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.show();
    auto *about = child<QPushButton>(w, "Command3");
    // The second click must not open a second About window.
    about->click();
    about->click();
    settle();
    auto windows = w.findChildren<AboutWindow *>();
    ASSERT_EQ(windows.size(), 1);
    AboutWindow *a = windows[0];
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->isModal());
    EXPECT_EQ(a->windowTitle(), "About");
    EXPECT_EQ(child<QLabel>(*a, "Label6")->text(), "DVD2AVI v1.76 - Command-line v1.05");
    EXPECT_EQ(child<QLabel>(*a, "Label5")->text().toStdString(), "t a r n w i c k . e x a m p l e");

    // The address label and the picture each navigate once. The first goes to the site address,
    // and the About window stays open.
    leftClick(child<QLabel>(*a, "Label5"));
    leftClick(child<QLabel>(*a, "Picture2"));
    ASSERT_EQ(p.navigated.size(), 2u);
    EXPECT_EQ(p.navigated[0], "https://tarnwick.example");
    EXPECT_TRUE(f.About.visible);

    // The About window's Command1 clears About.visible. The window is deleted only after settle,
    // and the main window stays.
    child<QPushButton>(*a, "Command1")->click();
    settle();
    EXPECT_FALSE(f.About.visible);
    EXPECT_TRUE(w.findChildren<AboutWindow *>().isEmpty());
    EXPECT_TRUE(w.isVisible());

    // shown again: built anew
    about->click();
    settle();
    EXPECT_EQ(w.findChildren<AboutWindow *>().size(), 1);
}

TEST(MainWindow, ScanWindowFollowsTheState)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.show();
    // The scan window has no button; it appears and goes away only through the state and Refresh.
    f.Scan.visible = true;
    f.Refresh();
    auto scans = w.findChildren<ScanWindow *>();
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans[0]->windowTitle(), "Tarnwick v1.15a");
    EXPECT_EQ(child<QLabel>(*scans[0], "Label1")->text(), "Scanning DVD Disc, Please wait....");
    EXPECT_EQ(scans[0]->size(), QSize(224, 50));
    f.Scan.visible = false;
    f.Refresh();
    // The scan window is deleted later, so events must run before it is gone.
    settle();
    EXPECT_TRUE(w.findChildren<ScanWindow *>().isEmpty());
}

TEST(MainWindow, QuitClosesEverything)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.show();
    // Both extra windows are opened through the state and push before Command4 is clicked.
    f.About.visible = f.Scan.visible = true;
    w.push();
    child<QPushButton>(w, "Command4")->click();
    settle();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.findChildren<AboutWindow *>().isEmpty());
    EXPECT_TRUE(w.findChildren<ScanWindow *>().isEmpty());
}

TEST(MainWindow, RefreshKeepsANameBeingTyped)
{
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.show();
    QApplication::setActiveWindow(&w);
    auto *name = child<QLineEdit>(w, "Text1");
    name->setFocus(Qt::OtherFocusReason);
    name->setText(QStringLiteral("Half typ"));
    // setModified marks the text as the user's. Refresh leaves a modified field alone while it
    // still updates the others.
    name->setModified(true); // as typing leaves it
    f.xvcd_video_bitrate.text = "1150";
    f.Refresh();
    EXPECT_EQ(name->text(), "Half typ");
    EXPECT_EQ(f.Text1.text, "Movie"); // reaches the state when the focus leaves
    EXPECT_EQ(child<QLabel>(w, "xvcd_video_bitrate")->text(), "1150");
}

TEST(MainWindow, AButtonPressedStraightFromTheNameSeesTheCheckedName)
{
    // Typing a name and pressing a button at once: the name check runs before the button's
    // handler (so RIP IT uses the new name), and never later, in the middle of that handler.
    auto dir = testenv::freshDir("ui-filename-button");
    FakePlatform p;
    MainForm f(p);
    f.Text2.text = dir.string();
    MainWindow w(f);
    w.show();
    QApplication::setActiveWindow(&w);
    auto *name = child<QLineEdit>(w, "Text1");
    name->setFocus(Qt::OtherFocusReason);
    name->setText(QStringLiteral("Holiday.mpg"));
    name->setModified(true);
    auto *help = child<QPushButton>(w, "Command2");
    // Focus moves to the button as a mouse press would move it. That focus-out is what runs the
    // name check before the click.
    help->setFocus(Qt::MouseFocusReason);
    help->click();
    // Read straight after the click, before any events run: the check ran synchronously, ahead of
    // the help handler.
    EXPECT_EQ(f.Text1.text, "Holiday");
    EXPECT_EQ(p.navigated.size(), 1u);
    settle();
    // After the events run, the name is unchanged and there are no messages: the check did not run
    // again later.
    EXPECT_EQ(f.Text1.text, "Holiday");
    EXPECT_TRUE(p.messages.empty());
    fs::remove_all(dir);
}

TEST(MainWindow, LeavingOrEnteringAComboTextIsNoPick)
{
    // Only a pick from the list runs a box's handler: a text put there by the state or typed by
    // the user, then left with the focus or with Return, runs nothing, even when it is one of
    // the items.
    FakePlatform p;
    MainForm f(p);
    f.Combo5.text = "Only Rip Vob's"; // as restored from the remembered settings
    MainWindow w(f);
    w.show();
    QApplication::setActiveWindow(&w);
    auto *output = child<QComboBox>(w, "Combo5");
    auto *type = child<QComboBox>(w, "encodeing_type");
    auto *quality = child<QComboBox>(w, "Combo3");
    // Focuses the box, optionally sends Return into its edit, then moves the focus to Combo3 and
    // lets events run. Neither way of leaving counts as a pick.
    auto leave = [&](QComboBox *box, bool byReturn) {
        box->setFocus(Qt::OtherFocusReason);
        if (byReturn) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box->lineEdit(), &press);
        }
        quality->setFocus(Qt::TabFocusReason);
        settle();
    };
    // Each round tries one way of leaving. At the end of a round the state is reset and pushed to
    // the widgets.
    for (bool byReturn : {false, true}) {
        leave(output, byReturn);
        // Combo5 holds "Only Rip Vob's" as restored state. Leaving it without a pick keeps
        // encodeing_type enabled, though a pick would disable it.
        EXPECT_TRUE(f.encodeing_type.enabled) << byReturn;
        output->lineEdit()->setText(QStringLiteral("Make MPEG Files"));
        type->lineEdit()->setText(QStringLiteral("XVCD"));
        leave(type, byReturn);
        leave(output, byReturn);
        // A typed "XVCD" that is only left, not picked, must not run the rule that disables
        // filesplit.
        EXPECT_TRUE(f.filesplit.enabled) << byReturn;
        EXPECT_EQ(f.encodeing_type.text, "XVCD");
        f.Combo5.text = "Only Rip Vob's";
        f.encodeing_type.text = "VCD";
        w.push();
    }
    // a pick still runs the rule
    emit output->activated(2);
    EXPECT_FALSE(f.encodeing_type.enabled);
}

TEST(MainWindow, TypedComboTextIsNotCompletedFromTheList)
{
    // The boxes take what is typed as it is: "S" in the encoding type stays "S", not "SVCD".
    FakePlatform p;
    MainForm f(p);
    MainWindow w(f);
    w.show();
    QApplication::setActiveWindow(&w);
    auto *type = child<QComboBox>(w, "encodeing_type");
    type->setFocus(Qt::OtherFocusReason);
    // Selecting all first means the typed letter replaces the whole text.
    type->lineEdit()->selectAll();
    // Carries the text "S" as a real keystroke would; a completer would react to this key.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S"));
    QApplication::sendEvent(type->lineEdit(), &press);
    settle();
    EXPECT_EQ(type->lineEdit()->text(), "S");
}

// In this machine's fonts every caption, check box text and step label shows whole, and so do
// the program chain entries, in the box and in its open list; a control that grew for its text
// reaches into no other control.
TEST(MainWindow, TextsShowWhole)
{
    FakePlatform p;
    MainForm f(p);
    f.Chain.items = {"VTS(01) PRG(1) 01:45:20.00 {6320}", "VTS(12) PRG(12) 02:45:20.12 {9920.12}"};
    f.Chain.text = f.Chain.items[0];
    MainWindow w(f);
    for (const Control *c : f.controls()) {
        QWidget *x = w.widget(c->name);
        auto *label = qobject_cast<QLabel *>(x);
        // Check boxes and left-aligned labels must be at least as wide as their size hint. Labels
        // aligned otherwise are not checked here.
        if (qobject_cast<QCheckBox *>(x) || (label && (label->alignment() & Qt::AlignLeft))) {
            EXPECT_LE(x->sizeHint().width(), x->width()) << c->name << " \"" << c->text << "\"";
        }
        // A control still at its form width did not grow and needs no overlap check.
        if (x->width() == px(c->width))
            continue;
        // The strip the control gained to the right of its form width.
        const QRect grown(x->x() + px(c->width), x->y(), x->width() - px(c->width), x->height());
        for (const Control *o : f.controls()) {
            QWidget *y = w.widget(o->name);
            // Only siblings are compared, because geometry is relative to the parent widget.
            if (y != x && y->parentWidget() == x->parentWidget()) {
                EXPECT_FALSE(grown.intersects(y->geometry())) << c->name << " reaches into " << o->name;
            }
        }
    }
    w.show();
    settle();
    auto *chain = child<QComboBox>(w, "Chain");
    const QFontMetrics fm(chain->font());
    // Read after show and settle: the edit must fit the current entry, and the open list must fit
    // the wider second entry.
    EXPECT_GE(chain->lineEdit()->width(), fm.horizontalAdvance(chain->currentText()));
    EXPECT_GE(chain->view()->minimumWidth(), fm.horizontalAdvance(QString::fromStdString(f.Chain.items[1])));
}

// The first start finds no disc: the question says how to open a folder or an image with "..",
// and Yes opens that dialog at once.
TEST(MainWindow, FirstStartWithoutADiscOffersTheInputDialog)
{
    FakePlatform p;
    // Queued answers: Yes to the question, then this path for the file dialog.
    p.yesNoAnswers = {true};
    p.fileAnswers = {"/nonexistent/Film.iso"};
    MainForm f(p);
    MainWindow w(f);
    w.load();
    w.show();
    ASSERT_EQ(p.questions.size(), 1u);
    // A starts-with test, as rfind from position 0 only matches at the beginning.
    EXPECT_EQ(p.questions[0].rfind("No DVD Disc Found\r\rTo convert a DVD-Video folder", 0), 0u) << p.questions[0];
    ASSERT_EQ(p.openDialogs.size(), 1u);
    EXPECT_EQ(p.openDialogs[0].first, "Open TWK File For Input");
    // The chosen path holds no film: said so; the window is ready for another try.
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].rfind("\"/nonexistent/Film.iso\" holds no DVD-Video.", 0), 0u) << p.messages[0];
    // After the failed open, the buttons are enabled again and Command1 reads "RIP IT".
    EXPECT_TRUE(child<QPushButton>(w, "Command7")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "Command1")->isEnabled());
    EXPECT_EQ(child<QPushButton>(w, "Command1")->text(), "RIP IT");
}
