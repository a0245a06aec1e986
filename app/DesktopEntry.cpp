#include "DesktopEntry.h"

#include "DrawingLayerHost.h"
#include "RecorderApp.h"
#include "platform/linux/PlatformLoader.h"

#include <QApplication>
#include <QTimer>

extern "C" __attribute__((visibility("default"))) int
quilletRunDesktop(const quillet::DesktopLaunch* launch) {
    const std::unique_ptr<quillet::DesktopPlatform> platform = quillet::loadPlatform();
    quillet::RecorderApp delegate(*platform, QApplication::arguments());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate, launch] {
        delegate.applicationDidFinishLaunching();
        // Commands that came while launching waited for this.
        launch->setCommandHandler(
            [&delegate](const QString& name) { return delegate.handleCommand(name); });
    });
    return QApplication::exec();
}

extern "C" __attribute__((visibility("default"))) int quilletRunDrawingLayer(int argc,
                                                                             char** argv) {
    return quillet::runDrawingLayer(argc, argv);
}
