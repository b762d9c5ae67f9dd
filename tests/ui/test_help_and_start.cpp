// SPDX-License-Identifier: GPL-3.0-or-later
// The program without a desktop session, and the help page where no browser can be started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/qt_desktop.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Records message boxes instead of showing them.
class RecordingDesktop : public tw::QtDesktop {
public:
    // Text of each message box raised through this desktop, in order. The tests check the count
    // and the wording here, and nothing is shown on screen.
    std::vector<std::string> messages;
    void messageBox(const std::string &text, const std::string &) override { messages.push_back(text); }
};

// Returns the top-level widget named helpWindow as a QTextBrowser, or nullptr when no such widget
// is visible. A hidden one left over from an earlier test does not count.
QTextBrowser *helpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("helpWindow") && w->isVisible())
            return qobject_cast<QTextBrowser *>(w);
    return nullptr;
}

// No program that could open a page is found while this lives.
struct NoBrowser {
    // Members are initialised before the constructor body runs, so this saves the caller's PATH
    // before it is replaced.
    std::string path = testenv::var("PATH");
    fs::path empty = testenv::freshDir("no-browser");
    // Makes a new empty directory the only PATH entry, so no program can be found by name. The
    // destructor puts the saved value back and removes the directory.
    NoBrowser() { ::setenv("PATH", empty.c_str(), 1); }
    ~NoBrowser()
    {
        ::setenv("PATH", path.c_str(), 1);
        fs::remove_all(empty);
    }
};

} // namespace

TEST(HelpWindow, OpensThePageWhenNoBrowserCanBeStartedAndItsLinksWork)
{
    // Declared first, so it is destroyed last: PATH stays emptied until the desktop is gone.
    NoBrowser none;
    RecordingDesktop desktop;
    // The test expects that, with no browser to start, navigate shows the page in the help window
    // and raises no message.
    desktop.navigate((testenv::sourceDir() / "help/help.html").string());
    QTextBrowser *help = helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(help->windowTitle(), help->documentTitle());
    EXPECT_TRUE(help->toPlainText().contains("TARNWICK_DRIVES"));
    // A link to a section moves the page to it.
    help->verticalScrollBar()->setValue(0);
    help->setSource(QUrl(QStringLiteral("#discs")));
    // Lets the browser lay out and scroll before the bar is read.
    QCoreApplication::processEvents();
    EXPECT_GT(help->verticalScrollBar()->value(), 0);
    help->close();
    // Lets the close take effect, so later tests do not find this window through helpWindow.
    QCoreApplication::processEvents();
}

TEST(HelpWindow, APageThatCannotBeOpenedIsReported)
{
    NoBrowser none;
    RecordingDesktop desktop;
    desktop.navigate("/nonexistent/help/help.html");
    EXPECT_EQ(helpWindow(), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    // rfind with start position 0 only matches at the beginning, so this is a starts-with test.
    // The text after the carriage return is not fixed.
    EXPECT_EQ(desktop.messages[0].rfind("The help page /nonexistent/help/help.html cannot be opened:\r", 0), 0u)
        << desktop.messages[0];
    // A web address does not go to the help window. With no browser, it gets a message of its own.
    desktop.navigate("https://tarnwick.example/");
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1], "No web browser could be started to open https://tarnwick.example/.");
}

TEST(Start, WithoutADesktopSessionSaysSoInOneLineAndPointsToTheCli)
{
    QProcess p;
    // Starts empty, so the child sees only the variables inserted below and no display variable of
    // the caller.
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    // A new home directory, so the user's own files and settings cannot change the run.
    env.insert("HOME", QString::fromStdString(testenv::freshDir("no-display").string()));
    env.insert("TARNWICK_NO_POWEROFF", "1");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((testenv::appDir() / "tarnwick").string()), {});
    // A hang fails the test after 30 seconds instead of blocking it.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // Exactly one newline: the whole message is a single line.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("tarnwick: no desktop session")) << err.toStdString();
    EXPECT_TRUE(err.contains("tarnwick-cli")) << err.toStdString();
}

// --help and --version answer on standard output and end, with or without a desktop session; a
// command line the program does not take ends with status 2 before any window opens.
TEST(Start, HelpVersionAndAWrongCommandLineNeverOpenTheWindow)
{
    // One command line: its arguments, whether a display is offered, and the exit status expected.
    struct Case {
        QStringList args;
        bool display;
        int status;
        std::string out, err; // the start of standard output, a part of standard error
    } cases[] = {
        {{"--help"}, false, 0, "Usage: tarnwick [INPUT]\n", ""},
        {{"-h"}, true, 0, "Usage: tarnwick [INPUT]\n", ""},
        {{"/films/Film.iso", "--help"}, true, 0, "Usage: tarnwick [INPUT]\n", ""},
        {{"--version"}, false, 0, "tarnwick " TARNWICK_TEST_VERSION "\n", ""},
        {{"-v"}, true, 0, "tarnwick " TARNWICK_TEST_VERSION "\n", ""},
        {{"--no-such-option"}, true, 2, "", "tarnwick: Unknown option 'no-such-option'. (tarnwick --help)\n"},
        {{"a.iso", "b.iso"}, true, 2, "", "tarnwick: one input at most, not a.iso b.iso (tarnwick --help)\n"},
    };
    for (const auto &c : cases) {
        // Labels every failure inside this iteration with the arguments being tried.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        // Each case gets its own new home directory.
        env.insert("HOME", QString::fromStdString(testenv::freshDir("start-args").string()));
        env.insert("TARNWICK_NO_POWEROFF", "1");
        // Only these cases get Qt's offscreen platform, so a window could be created. The others
        // have no desktop session at all.
        if (c.display)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString((testenv::appDir() / "tarnwick").string()), c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.status);
        const std::string out = p.readAllStandardOutput().toStdString();
        const std::string err = p.readAllStandardError().toStdString();
        // Only the beginning of standard output is compared, so the rest of the usage or version
        // text may change.
        EXPECT_EQ(out.substr(0, c.out.size()), c.out) << out;
        if (c.err.empty()) {
            // An empty expectation means standard error must be wholly empty, not just free of
            // some text.
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
    }
}
