// Message boxes, dialogs and opening pages through Qt Widgets.
#include "desktop/qt_desktop.h"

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

QString q(const std::string &s) { return QString::fromStdString(s); }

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

} // namespace

void QtDesktop::messageBox(const std::string &text, const std::string &title)
{
    QString t = q(text);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, q(title), t, QMessageBox::Ok, dialogOwner());
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

std::string QtDesktop::browseForFolder(const std::string &title)
{
    const QString dir = QFileDialog::getExistingDirectory(dialogOwner(), q(title), QDir::homePath(),
                                                          QFileDialog::ShowDirsOnly);
    return dir.toStdString();
}

std::string QtDesktop::openFileDialog(const std::string &title, const std::string &filter)
{
    // "Description (*.EXT)|*.ext": one filter. Offer the pattern in both letter cases, since
    // the file system tells them apart.
    QString desc = q(filter), pattern;
    const int bar = desc.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        pattern = desc.mid(bar + 1);
        desc = desc.left(bar);
    }
    const int paren = desc.indexOf(QLatin1Char('('));
    if (paren > 0)
        desc = desc.left(paren).trimmed();
    QString qtFilter = desc;
    if (!pattern.isEmpty())
        qtFilter += QStringLiteral(" (%1 %2)").arg(pattern.toLower(), pattern.toUpper());
    const QString file = QFileDialog::getOpenFileName(dialogOwner(), q(title), QDir::homePath(), qtFilter);
    return file.toStdString();
}

void QtDesktop::navigate(const std::string &target)
{
    const QString t = q(target);
    QUrl url(t);
    if (url.scheme().size() < 2)   // a document path, relative to the current folder
        url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
    QDesktopServices::openUrl(url);
}

} // namespace tw
