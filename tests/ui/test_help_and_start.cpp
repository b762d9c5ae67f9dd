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
    std::vector<std::string> messages;
    void messageBox(const std::string &text, const std::string &) override { messages.push_back(text); }
};

QTextBrowser *helpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("helpWindow") && w->isVisible())
            return qobject_cast<QTextBrowser *>(w);
    return nullptr;
}

// No program that could open a page is found while this lives.
struct NoBrowser {
    std::string path = testenv::var("PATH");
    fs::path empty = testenv::freshDir("no-browser");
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
    NoBrowser none;
    RecordingDesktop desktop;
    desktop.navigate((testenv::sourceDir() / "help/help.html").string());
    QTextBrowser *help = helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(help->windowTitle(), help->documentTitle());
    EXPECT_TRUE(help->toPlainText().contains("TARNWICK_DRIVES"));
    // A link to a section moves the page to it.
    help->verticalScrollBar()->setValue(0);
    help->setSource(QUrl(QStringLiteral("#discs")));
    QCoreApplication::processEvents();
    EXPECT_GT(help->verticalScrollBar()->value(), 0);
    help->close();
    QCoreApplication::processEvents();
}

TEST(HelpWindow, APageThatCannotBeOpenedIsReported)
{
    NoBrowser none;
    RecordingDesktop desktop;
    desktop.navigate("/nonexistent/help/help.html");
    EXPECT_EQ(helpWindow(), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].rfind("The help page /nonexistent/help/help.html cannot be opened:\r", 0), 0u)
        << desktop.messages[0];
    desktop.navigate("https://tarnwick.example/");
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1], "No web browser could be started to open https://tarnwick.example/.");
}

TEST(Start, WithoutADesktopSessionSaysSoInOneLineAndPointsToTheCli)
{
    QProcess p;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", QString::fromStdString(testenv::freshDir("no-display").string()));
    env.insert("TARNWICK_NO_POWEROFF", "1");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((testenv::appDir() / "tarnwick").string()), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("tarnwick: no desktop session")) << err.toStdString();
    EXPECT_TRUE(err.contains("tarnwick-cli")) << err.toStdString();
}
