// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: the window state on the Linux platform and the Qt desktop, shown by the
// Qt main window. `tarnwick PATH` opens the window on that input (a disc image, a DVD-Video
// folder or an info file), as a file manager does through the desktop entry.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

#include "app/main_form.h"
#include "desktop/qt_desktop.h"
#include "platform/linux_platform.h"
#include "ui/main_window.h"

namespace {

constexpr const char *kUsage =
    "Usage: tarnwick [INPUT]\n"
    "\n"
    "Opens Tarnwick's window, which turns the main feature of a DVD-Video into Video CD\n"
    "material. INPUT, when given, is what the window starts on: an ISO image of a DVD-Video, a\n"
    "folder holding VIDEO_TS (or the VIDEO_TS folder, or its VIDEO_TS.IFO), or an info file\n"
    "(*.twk) left by an earlier rip. Without it the window scans the DVD drives.\n"
    "\n"
    "  -h, --help     print this text and end\n"
    "  -v, --version  print the version and end\n"
    "\n"
    "tarnwick-cli does the same work without a window (tarnwick-cli --help). Qt's own options\n"
    "(-platform, -display, ...) are taken as well. Manual: man tarnwick.\n";

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

// The command line as the parser reads it: the program's own options and at most one input.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    Options()
    {
        // -help and -version as well; Qt's own single-dash options are never taken apart letter
        // by letter (-stylesheet is not -s -t -y ... -h).
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(QStringLiteral("input"), QString());
    }
    // "" when the line is fine, else what is wrong with it.
    QString parse(const QStringList &args)
    {
        if (!parser.parse(args))
            return parser.errorText();
        if (parser.positionalArguments().size() > 1)
            return QStringLiteral("one input at most, not %1").arg(parser.positionalArguments().join(QLatin1Char(' ')));
        return {};
    }
};

QStringList arguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version answer before anything else, with or without a desktop session.
    {
        Options first;
        first.parse(arguments(argc, argv));
        if (first.parser.isSet(first.help)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (first.parser.isSet(first.version)) {
            std::printf("tarnwick %s\n", TARNWICK_VERSION);
            return 0;
        }
    }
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
    // Qt has taken its own options out of the arguments; what is left is ours.
    Options options;
    if (const QString wrong = options.parse(QCoreApplication::arguments()); !wrong.isEmpty()) {
        print(stderr, QStringLiteral("tarnwick: %1 (tarnwick --help)\n").arg(wrong));
        return 2;
    }
    // The input's path is taken from the folder the program was started in, before the program
    // makes its own folder the current one.
    std::string input;
    if (!options.parser.positionalArguments().isEmpty())
        input = QFileInfo(options.parser.positionalArguments().constFirst()).absoluteFilePath().toStdString();

    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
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
    form.startInput = input;
    tw::MainWindow window(form);
    window.load();
    if (!form.visible)
        return 0;
    window.show();
    return app.exec();
}
