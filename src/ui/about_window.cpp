// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/about.h"
#include "app/handlers.h"
#include "ui/clickable_label.h"
#include "ui/twips.h"

namespace tw {

namespace {

// A caption wider than its place grows to fit, keeping its centre when it is centred.
void fitWidth(QLabel *l, QRect r)
{
    // The label's preferred width in its font decides; a place that is already wide enough is kept
    // as it is and never shrunk.
    const int need = l->sizeHint().width();
    if (need > r.width()) {
        // A centred label shifts left by half the excess: a place 100 pixels wide with a need of
        // 140 moves 20 pixels left and widens to 140, keeping its centre.
        if (l->alignment() & Qt::AlignHCenter)
            r.moveLeft(r.left() - (need - r.width()) / 2);
        r.setWidth(need);
    }
    l->setGeometry(r);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect r, double size, bool bold, bool italic)
{
    auto *l = new QLabel(text, parent);
    // The object name carries the form's control name, such as "Label3".
    l->setObjectName(QString::fromLatin1(name));
    QFont f = controlFont();
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    l->setFont(f);
    // The font is set first, so fitWidth measures the text in it.
    fitWidth(l, r);
    return l;
}

QCursor linkCursor()
{
    QPixmap p(QStringLiteral(":/pointer.png"));
    // A missing pointer picture falls back to the system's pointing hand; the picture's hot spot
    // is at 6, 1.
    return p.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(p, 6, 1);
}

} // namespace

AboutWindow::AboutWindow(MainForm &form, QWidget *owner) : QDialog(owner), form_(form)
{
    setObjectName(QStringLiteral("About"));
    // Qt deletes the dialog itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Sizes here are twips, turned into pixels by px and pxRect.
    setFixedSize(px(4680), px(4650));

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Picture1"));
    banner->setPixmap(QPixmap(QStringLiteral(":/banner-about.png")));
    banner->setGeometry(pxRect(0, 0, 4695, 975));

    const auto texts = AboutToolLabels();
    // Looks a caption up by control name in AboutToolLabels; a name with no match gives an empty
    // caption.
    auto caption = [&](const char *name) {
        for (const auto &t : texts)
            if (std::string(t.name) == name)
                return QString::fromUtf8(t.caption);
        return QString();
    };

    auto *title = label(this, "Label1", caption("Label1"), pxRect(240, 960, 4335, 495), 12, false, false);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Replaces the control font that label() set with DejaVu Sans at 12 points.
    title->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));

    auto *link = new ClickableLabel(QString::fromStdString(AboutWebAddressCaption(form_.platform)), this);
    link->setObjectName(QStringLiteral("Label5"));
    link->setAlignment(Qt::AlignCenter);
    QFont lf = controlFont();
    lf.setPointSizeF(11.25);
    lf.setUnderline(true);
    link->setFont(lf);
    // AlignCenter includes AlignHCenter, so a caption wider than its place grows about its centre.
    fitWidth(link, pxRect(1080, 1200, 2535, 255));
    link->setStyleSheet(QStringLiteral("color: blue;"));
    link->setCursor(linkCursor());
    connect(link, &ClickableLabel::clicked, this, [this] { About_Label5_Click(form_); });

    auto *donate = new ClickableLabel(this);
    donate->setObjectName(QStringLiteral("Picture2"));
    donate->setPixmap(QPixmap(QStringLiteral(":/donate.png")));
    donate->setGeometry(pxRect(1920, 1560, 975, 495));
    donate->setCursor(linkCursor());
    connect(donate, &ClickableLabel::clicked, this, [this] { About_Picture2_Click(form_); });

    label(this, "Label3", caption("Label3"), pxRect(120, 2400, 4455, 255), 8.25, true, false);
    // Six tool lines, 240 twips apart, each an italic caption at 8.25 points below the bold
    // heading Label3.
    const struct {
        const char *name;
        int top;
    } tools[] = {
        {"Label4", 2640}, {"Label6", 2880}, {"Label7", 3120}, {"Label8", 3360}, {"Label9", 3600}, {"Label10", 3840},
    };
    for (const auto &t : tools)
        label(this, t.name, caption(t.name), pxRect(120, t.top, 2895, 255), 8.25, false, true);

    auto *sweet = new QPushButton(QStringLiteral("Sweet"), this);
    sweet->setObjectName(QStringLiteral("Command1"));
    sweet->setGeometry(pxRect(1560, 4200, 1335, 375));
    // Not an auto-default button, so it does not become the dialog's default button when it takes
    // the focus.
    sweet->setAutoDefault(false);
    connect(sweet, &QPushButton::clicked, this, [this] { About_Command1_Click(form_); });

    // Centres the dialog over the main window; without an owner, Qt chooses the place.
    if (owner)
        move(owner->geometry().center() - rect().center());
}

// Clearing the flag lets the main window's syncSecondaryWindows see that the dialog is gone, so a
// later request to show About builds a new one.
void AboutWindow::closeEvent(QCloseEvent *e)
{
    // Closed with its own close box: the state follows.
    form_.About.visible = false;
    QDialog::closeEvent(e);
}

} // namespace tw
