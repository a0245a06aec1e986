#include "DrawingLayerHost.h"
#include "LaunchCommand.h"
#include "RecorderApp.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "base/ProcessMemory.h"
#include "platform/linux/PlatformLoader.h"
#include "platform/linux/WaylandPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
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
} // namespace

int main(int argc, char** argv) {
    quillet::keepLargeBlocksMapped();
    // Before Qt starts threads, so a termination signal is only ever read
    // where it can stop a recording cleanly.
    quillet::TerminationSignals::blockInEveryThread();

    // Started by a recording on a Wayland session to draw through Xwayland.
    if (qEnvironmentVariableIsSet(quillet::wayland::XwaylandDrawingLayer::helperVariable)) {
        return quillet::runDrawingLayer(argc, argv);
    }

    // Read before the application connects to a display, so that --help and
    // a mistyped command answer on any console.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const quillet::CommandLine line = quillet::readCommandLine(arguments);
    switch (line.action) {
    case quillet::CommandLine::Action::help:
        std::fputs(qPrintable(quillet::commandLineHelp()), stdout);
        return 0;
    case quillet::CommandLine::Action::version:
        std::puts("Quillet " QUILLET_VERSION);
        return 0;
    case quillet::CommandLine::Action::usageError:
        std::fprintf(stderr, "quillet: %s\nTry \"quillet --help\" for the commands.\n",
                     qPrintable(line.error));
        return 2;
    case quillet::CommandLine::Action::launch:
        break;
    }
    if (!hasGraphicalSession()) {
        std::fputs("Quillet needs a graphical session: no X11 or Wayland display was found.\n",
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

    const std::unique_ptr<quillet::DesktopPlatform> platform = quillet::loadPlatform();
    quillet::RecorderApp delegate(*platform, QApplication::arguments());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate, &instance] {
        delegate.applicationDidFinishLaunching();
        // Commands that came while launching waited for this.
        instance.setHandler(
            [&delegate](const QString& name) { return delegate.handleCommand(name); });
    });
    QApplication::exec();
    return 0;
}
