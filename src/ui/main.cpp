// The desktop program: the window state on the Linux platform and the Qt desktop, shown by the
// Qt main window.
#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>

#include "app/main_form.h"
#include "desktop/qt_desktop.h"
#include "platform/linux_platform.h"
#include "ui/main_window.h"

int main(int argc, char **argv)
{
    // Without a desktop session Qt would stop with a message about its platform plug-in: say
    // what is missing and what works without a window.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("tarnwick: no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window "
                   "cannot open; tarnwick-cli does the same work without a window (tarnwick-cli --help)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));

    tw::LinuxPlatform platform;
    // Relative paths (the help page, the encoder's batch list) are taken from the program's
    // own folder.
    QDir::setCurrent(QString::fromStdString(platform.appFolder()));

    tw::QtDesktop desktop;
    // Every step keeps its scratch files there: without one, stop before anything starts.
    if (platform.scratchFolder().empty()) {
        desktop.messageBox(platform.scratchError());
        return 1;
    }
    tw::MainForm form(platform, desktop);
    tw::MainWindow window(form);
    window.load();
    if (!form.visible)
        return 0;
    window.show();
    return app.exec();
}
