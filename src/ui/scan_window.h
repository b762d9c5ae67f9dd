// SPDX-License-Identifier: GPL-3.0-or-later
// The small wait window shown while a scan runs; no controls (MainForm::Scan).
#pragma once
#include <QWidget>

namespace tw {

class ScanWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScanWindow(QWidget *owner);
};

} // namespace tw
