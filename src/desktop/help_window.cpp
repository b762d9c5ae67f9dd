// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace tw {

QWidget *OpenHelpWindow(const std::string &file, const std::string &fragment, std::string &error)
{
    // Absolute, so that QUrl::fromLocalFile below gets a full path.
    const QString path = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
    QFile page(path);
    // The page is opened only to test that it can be read, then closed; the browser loads it
    // itself from the URL.
    if (!page.open(QIODevice::ReadOnly)) {
        error = page.errorString().toStdString();
        return nullptr;
    }
    page.close();
    auto *browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("helpWindow"));
    // The widget deletes itself when closed, so the returned pointer is valid only while the
    // window stays open.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    browser->setSource(url);
    // The title is set after setSource, so it is taken from the loaded page.
    browser->setWindowTitle(browser->documentTitle());
    browser->resize(720, 640);
    browser->show();
    return browser;
}

} // namespace tw
