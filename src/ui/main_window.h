// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt main window, built from the window state (MainForm) and bound to it:
// - every widget's objectName is its control's name;
// - push() writes the state into the widgets (texts, lists, enabled, visible, checked, the
//   timer, the About and Scan windows); MainForm::refresh is push() plus event processing;
// - the user's edits go straight into the state (typed combo text, check boxes); the file
//   name goes in when the focus leaves it, through the file-name check;
// - picking a list item, pressing a button and the timer's tick call the handlers of
//   app/handlers.h, then push(). Changing a combo box from the state never runs its handler.
#pragma once
#include <QPointer>
#include <QWidget>
#include <map>

#include "app/main_form.h"
#include "ui/about_window.h"
#include "ui/scan_window.h"

class QTimer;

namespace tw {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainForm &form, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the start-up handler (before the window is first shown) and shows the result.
    void load();
    // Writes the state into the widgets.
    void push();

    MainForm &form() { return form_; }
    QWidget *widget(const std::string &controlName) const;
    AboutWindow *aboutWindow() const { return about_; }
    ScanWindow *scanWindow() const { return scan_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void bindHandlers();
    void run(void (*handler)(MainForm &));
    void validateFileName();
    // Runs the file-name check now when a focus change has asked for it and it has not run yet.
    void flushFileNameCheck();
    void syncSecondaryWindows();
    // Widens the controls whose text needs more room than the form gives them (see the .cpp).
    void fitTexts();

    MainForm &form_;
    std::map<std::string, QWidget *> widgets_;
    QTimer *timer1_ = nullptr;
    QPointer<AboutWindow> about_;
    QPointer<ScanWindow> scan_;
    bool pushing_ = false;
    bool fileNameCheckPending_ = false;
    bool unloaded_ = false;
};

} // namespace tw
