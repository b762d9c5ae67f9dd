// SPDX-License-Identifier: GPL-3.0-or-later
// A disc on the hard disk chosen through the window's ".." dialog (the real file dialog, Qt
// offscreen, answered as a user answers it: the path typed into its name box, then Open), then
// RIP IT to a bin/cue image with the real tools: an ISO image of one generated disc (the image
// file picked) and the VIDEO_TS folder of another (the folder itself opened). CTest runs this
// program as a user who is not root (tests/support/as-user.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include "app/main_form.h"
#include "desktop/qt_desktop.h"
#include "e2e/e2e_support.h"
#include "platform/linux_platform.h"
#include "ui/main_window.h"

using namespace e2e;

namespace {

class UserPlatform : public tw::LinuxPlatform {
public:
    fs::path app;
    std::string appFolder() const override { return app.string(); }
    bool powerOff() override { return false; }
};

// The real dialogs; message boxes are recorded instead of shown, the folder picker answers.
class UserDesktop : public tw::QtDesktop {
public:
    std::vector<std::string> messages;
    std::string folderAnswer;
    void messageBox(const std::string &text, const std::string &) override { messages.push_back(text); }
    std::string browseForFolder(const std::string &, const std::string &) override { return folderAnswer; }
};

// Answers the next file dialog: types `path` into its name box and presses its Open button.
// `filters` receives the filters it offered.
void answerFileDialog(const QString &path, QStringList *filters)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, path, filters] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            *filters = dialog->nameFilters();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
            return;
        }
    });
    poll->start(50);
}

void click(tw::MainWindow &w, const char *button)
{
    static_cast<QPushButton *>(w.widget(button))->click();
}

} // namespace

TEST(WindowDiscInput, AnIsoImageAndAVideoTsFolderChosenInTheDialogBecomeVcdImages)
{
    ASSERT_NE(::geteuid(), 0u) << "run through tests/support/as-user.sh";
    const fs::path base = testenv::freshDir("window-disc");
    // The settings of this user (the remembered discs among them) in a folder of the test's own.
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::unsetenv("TARNWICK_DRIVES");
    const fs::path iso = base / "Pal Film.iso";
    ASSERT_EQ(
        run("genisoimage", {"-quiet", "-dvd-video", "-V", "PAL_FILM", "-o", q(iso), q(testenv::disc("pal169"))}, true),
        "");
    const fs::path folder = base / "NTSC_FILM";
    fs::copy(testenv::disc("ntsc43"), folder, fs::copy_options::recursive);

    UserPlatform platform;
    platform.app = copyApp("window-disc");
    struct Case {
        fs::path picked;   // typed into the dialog
        std::string input; // "Input From" afterwards
        std::string name;  // the proposed file name: the disc's label
        std::string video; // the encoded picture
    };
    const Case cases[] = {
        {iso, iso.string(), "PAL_FILM", "mpeg1video,352,288,25/1"},
        {folder / "VIDEO_TS", folder.string(), "NTSC_FILM", "mpeg1video,352,240,30000/1001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picked.string());
        const fs::path out = base / ("out-" + c.name);
        fs::create_directories(out);
        UserDesktop desktop;
        tw::MainForm form(platform, desktop);
        tw::MainWindow window(form);
        window.show();
        desktop.folderAnswer = out.string();
        click(window, "Command5");

        QStringList filters;
        answerFileDialog(q(c.picked), &filters);
        click(window, "Command7");
        ASSERT_TRUE(filters.size() >= 2 && filters[0].contains("VIDEO_TS.IFO") && filters[0].contains("*.iso") &&
                    filters[1].startsWith("Tarnwick Info File"))
            << filters.join(" | ").toStdString();
        EXPECT_EQ(form.Text3.text, c.input);
        EXPECT_EQ(static_cast<QLineEdit *>(window.widget("Text3"))->text().toStdString(), c.input);
        EXPECT_EQ(form.Text1.text, c.name);
        ASSERT_FALSE(form.Chain.items.empty()) << (desktop.messages.empty() ? "" : desktop.messages[0]);

        auto *type = static_cast<QComboBox *>(window.widget("Combo5"));
        type->setCurrentIndex(type->findText("Make Bin/Cue Image"));
        emit type->activated(type->currentIndex());
        desktop.messages.clear();
        click(window, "Command1");
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(
            desktop.messages[0].rfind("Process Complete, Your new Bin/Cue Image(s) are located in " + out.string(), 0),
            0u)
            << desktop.messages[0];
        EXPECT_EQ(videoOf(out / (c.name + ".mpg")), c.video);
        EXPECT_GT(entryCount(out / (c.name + ".cue")), 0);
    }

    // The next start finds no disc in a drive and takes the disc chosen last, as remembered.
    UserDesktop desktop;
    tw::MainForm form(platform, desktop);
    tw::MainWindow window(form);
    window.load();
    EXPECT_EQ(form.Text3.text, folder.string());
    EXPECT_EQ(form.Text1.text, "NTSC_FILM");
    fs::remove_all(platform.app.parent_path());
    fs::remove_all(base);
}
