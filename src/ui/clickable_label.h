// SPDX-License-Identifier: GPL-3.0-or-later
// A label (text or picture) that reports a left click: the About window's links.
#pragma once
#include <QLabel>
#include <QMouseEvent>

namespace tw {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

} // namespace tw
