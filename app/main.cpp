#include "RecorderApp.h"
#include "SingleInstance.h"
#include "platform/linux/PlatformLoader.h"

#include <QApplication>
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
} // namespace

int main(int argc, char** argv) {
    // Before Qt starts threads, so a termination signal is only ever read
    // where it can stop a recording cleanly.
    quillet::TerminationSignals::blockInEveryThread();
    if (!hasGraphicalSession()) {
        std::fputs("Quillet needs a graphical session: no X11 or Wayland display was found.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    // A tray application: closing its last window never quits it; only Quit
    // does.
    QApplication::setQuitOnLastWindowClosed(false);

    quillet::SingleInstance instance(quillet::SingleInstance::defaultName());
    if (!instance.claim()) {
        return 0;
    }

    const std::unique_ptr<quillet::DesktopPlatform> platform = quillet::loadPlatform();
    quillet::RecorderApp delegate(*platform, QApplication::arguments());
    QObject::connect(&instance, &quillet::SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    QApplication::exec();
    return 0;
}
