// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scan_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/main_form.h"
#include "ui/twips.h"

namespace tw {

ScanWindow::ScanWindow(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("Scan"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed dialog border without minimise and maximise, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(px(3360), px(750));
    auto *l = new QLabel(QStringLiteral("Scanning DVD Disc, Please wait...."), this);
    l->setObjectName(QStringLiteral("Label1"));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(rect());
    if (auto *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace tw
