// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes, dialogs and opening pages through Qt Widgets.
#include "desktop/qt_desktop.h"

#include "common/disc_image.h"
#include "desktop/help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace tw {

namespace {

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// The window a dialog belongs to: the active window, else the first visible top-level one.
QWidget *dialogOwner()
{
    if (!qApp)
        return nullptr;
    if (auto *w = QApplication::activeWindow())
        return w;
    for (auto *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("main_form"))
            return w;
    return nullptr;
}

// The file dialog of the ".." buttons. Where a filter names VIDEO_TS.IFO, Open on a folder that
// holds a DVD-Video (the disc's folder or its VIDEO_TS) takes that folder instead of entering it.
class InputDialog : public QFileDialog {
public:
    InputDialog(QWidget *owner, const QString &title, const QString &filter, bool discFolders)
        : QFileDialog(owner, title, QDir::homePath(), filter), discFolders_(discFolders)
    {
        setObjectName(QStringLiteral("openFileDialog"));
        setOption(QFileDialog::DontUseNativeDialog); // the accept below is this dialog's own
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
    }
    QString chosen() const { return folder_.isEmpty() ? selectedFiles().value(0) : folder_; }

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (discFolders_ && files.size() == 1 && QFileInfo(files[0]).isDir() &&
            !discRootOf(files[0].toStdString()).empty()) {
            folder_ = files[0];
            // Accepts the dialog as it is (QFileDialog::accept() would open the folder instead).
            done(QDialog::Accepted);
            return;
        }
        QFileDialog::accept();
    }

private:
    bool discFolders_;
    QString folder_;
};

} // namespace

void QtDesktop::messageBox(const std::string &text, const std::string &title)
{
    QString t = q(text);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, q(title), t, QMessageBox::Ok, dialogOwner());
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

bool QtDesktop::askYesNo(const std::string &text, const std::string &title)
{
    QString t = q(text);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Question, q(title), t, QMessageBox::Yes | QMessageBox::No, dialogOwner());
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::string QtDesktop::browseForFolder(const std::string &title, const std::string &startFolder)
{
    const QString start = !startFolder.empty() && QFileInfo(q(startFolder)).isDir() ? q(startFolder) : QDir::homePath();
    const QString dir = QFileDialog::getExistingDirectory(dialogOwner(), q(title), start, QFileDialog::ShowDirsOnly);
    return dir.toStdString();
}

std::string QtDesktop::openFileDialog(const std::string &title, const std::string &filter)
{
    // "Description (*.EXT)|*.ext|Other (...)|a;b": pairs of description and patterns. Offer each
    // pattern in both letter cases, since the file system tells them apart.
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList qtFilters;
    bool discFolders = false;
    for (int i = 0; i < parts.size(); i += 2) {
        QString desc = parts[i];
        const int paren = desc.indexOf(QLatin1Char('('));
        if (paren > 0)
            desc = desc.left(paren).trimmed();
        QStringList patterns;
        for (const QString &p : parts.value(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << p.toLower() << p.toUpper();
            discFolders = discFolders || p.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0;
        }
        qtFilters << (patterns.isEmpty() ? desc : QStringLiteral("%1 (%2)").arg(desc, patterns.join(QLatin1Char(' '))));
    }
    InputDialog dialog(dialogOwner(), q(title), qtFilters.join(QStringLiteral(";;")), discFolders);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen().toStdString();
}

void QtDesktop::navigate(const std::string &target)
{
    const QString t = q(target);
    QUrl url(t);
    if (url.scheme().size() < 2) // a document path, relative to the current folder
        url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
    if (QDesktopServices::openUrl(url))
        return;
    // No browser could be started: a page of ours opens in the program's own help window.
    if (url.isLocalFile()) {
        std::string error;
        if (OpenHelpWindow(url.toLocalFile().toStdString(), url.fragment().toStdString(), error))
            return;
        messageBox("The help page " + url.toLocalFile().toStdString() + " cannot be opened:\r" + error);
        return;
    }
    messageBox("No web browser could be started to open " + target + ".");
}

} // namespace tw
