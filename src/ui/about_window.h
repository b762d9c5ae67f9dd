// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: the program, the tools it drives, a link to the web site and one to the
// donation page. Shown without blocking the main window; one at a time (MainForm::About).
#pragma once
#include <QDialog>

#include "app/main_form.h"

namespace tw {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(MainForm &form, QWidget *owner);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    MainForm &form_;
};

} // namespace tw
