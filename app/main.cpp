#include "RecorderApp.h"
#include "SingleInstance.h"
#include "platform/linux/PlatformLoader.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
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
