#include "DesktopModule.h"
#include "LaunchCommand.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "base/ProcessMemory.h"
#include "capture/DrawingLayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

namespace {
// Qt aborts with advice about reinstalling when no display answers; say what
// is really wrong instead. A platform chosen by hand (offscreen, vnc) is
// left to Qt.
bool hasGraphicalSession() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Before Quillet named an organisation its settings lived under Qt's
// "Unknown Organization"; carry them over once, so a remembered bubble place
// survives the move.
void carryOverSettings() {
    const QString now = QSettings().fileName();
    const QString before = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Unknown Organization/Quillet.conf");
    if (QFile::exists(now) || !QFile::exists(before)) {
        return;
    }
    QDir().mkpath(QFileInfo(now).absolutePath());
    QFile::copy(before, now);
}
// The program's own folder, known before any application is made.
QString programFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// Says why the desktop part did not load.
int incompleteInstallation(const QString& error) {
    std::fprintf(
        stderr, "quillet: %s\n",
        qPrintable(QCoreApplication::translate("main", "Quillet is not installed completely (%1).")
                       .arg(error)));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    quillet::keepLargeBlocksMapped();
    // Before Qt starts threads, so a termination signal is only ever read
    // where it can stop a recording cleanly.
    quillet::TerminationSignals::blockInEveryThread();

    // Started by a recording on a Wayland session to draw through Xwayland.
    if (qEnvironmentVariableIsSet(quillet::drawingLayerVariable)) {
        QString error;
        const auto desktop = quillet::DesktopModule::load(programFolder(), &error);
        return desktop ? desktop->drawingLayerEntry()(argc, argv) : incompleteInstallation(error);
    }

    // Read before the application connects to a display, so that --help and
    // a mistyped command answer on any console.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const quillet::CommandLine line = quillet::readCommandLine(arguments);
    switch (line.action) {
    case quillet::CommandLine::Action::help: {
        // An application without a display, for the session's language.
        QCoreApplication console(argc, argv);
        quillet::installTranslations(console);
        std::fputs(qPrintable(quillet::commandLineHelp()), stdout);
        return 0;
    }
    case quillet::CommandLine::Action::version:
        std::puts("Quillet " QUILLET_VERSION);
        return 0;
    case quillet::CommandLine::Action::usageError: {
        // Read again once the session's language is loaded, for its text.
        QCoreApplication console(argc, argv);
        quillet::installTranslations(console);
        std::fprintf(stderr, "quillet: %s\n%s\n",
                     qPrintable(quillet::readCommandLine(arguments).error),
                     qPrintable(QCoreApplication::translate(
                         "main", "Try \"quillet --help\" for the commands.")));
        return 2;
    }
    case quillet::CommandLine::Action::launch:
        break;
    }
    if (!hasGraphicalSession()) {
        QCoreApplication console(argc, argv);
        quillet::installTranslations(console);
        std::fputs(
            qPrintable(
                QCoreApplication::translate(
                    "LaunchCommand",
                    "Quillet needs a graphical session: no X11 or Wayland display was found.") +
                QLatin1Char('\n')),
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    quillet::installTranslations(app);
    // Without an organisation Qt files the settings under "Unknown
    // Organization".
    QApplication::setOrganizationName(QStringLiteral("Quillet"));
    carryOverSettings();
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    // A tray application: closing its last window never quits it; only Quit
    // does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Another Quillet runs: it carries out the command (or shows its panel)
    // and this launch ends with its answer.
    quillet::SingleInstance instance(quillet::SingleInstance::defaultName());
    const quillet::LaunchCommand command = line.command.value_or(quillet::LaunchCommand::show);
    if (const auto answer = instance.claim(quillet::commandName(command))) {
        if (!answer->accepted) {
            std::fprintf(stderr, "quillet: %s\n", qPrintable(answer->message));
            return 1;
        }
        return 0;
    }

    QString error;
    const std::unique_ptr<quillet::DesktopModule> desktop =
        quillet::DesktopModule::load(programFolder(), &error);
    if (!desktop) {
        return incompleteInstallation(error);
    }
    const quillet::DesktopLaunch launch{[&instance](quillet::SingleInstance::Handler handler) {
        instance.setHandler(std::move(handler));
    }};
    return desktop->entry()(&launch);
}
