// A stand-alone host of the interface for looking at it and for driving it
// through the accessibility tree: the real controller, panel, tray icon and
// indicator on a recorder whose state comes from commands on standard input,
// one per line:
//   idle | busy <status> | recording <elapsed> | error <text> | clear
//   options on|off | tab 0|1 | shot-saved <path> | shot-failed <text> | show | quit
// It prints "calls: ..." lines for what the interface asked of the recorder.
#include "FakeScreenshots.h"
#include "UiTestRecorder.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "platform/x11/X11DesktopShell.h"
#include "screenshots/ScreenshotService.h"
#include "ui/CaptureMenuState.h"
#include "ui/CaptureStatusController.h"
#include "ui/RecordingNotch.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {
// Prints each call so the driving script can check what a press did.
class HostRecorder : public DrivenRecorder {
    Q_OBJECT
public:
    using DrivenRecorder::DrivenRecorder;
    std::unique_ptr<RecordingIndicator> notch;

    Q_INVOKABLE void startTask() { say("start"); }
    Q_INVOKABLE void stopTask() { say("stop"); }
    Q_INVOKABLE void toggleInputTask(quillet::CaptureInput input) {
        say("toggle " + QByteArray::number(int(input)));
    }
    Q_INVOKABLE void updatePreviewTask() { say("preview"); }

    static void say(const QByteArray& what) {
        std::printf("calls: %s\n", what.constData());
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QuietPlatform platform;
    platform.setMicrophones(
        {{QStringLiteral("virtual_mic"), QStringLiteral("Virtual Microphone")}});
    HostRecorder recorder(platform);
    x11::X11DesktopShell shell;
    x11::MaimScreenshotTool tool;
    ScreenshotService screenshots(tool);
    CaptureStatusController controller(recorder, screenshots, shell);
    QObject::connect(&recorder, &Recorder::systemAudioChanged,
                     [&] { HostRecorder::say("systemAudio"); });
    QObject::connect(&recorder, &Recorder::captureDisplayChanged,
                     [&] { HostRecorder::say("captureDisplay"); });
    QObject::connect(&recorder, &Recorder::fpsChanged,
                     [&] { HostRecorder::say("fps " + QByteArray::number(recorder.fps())); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    auto run = [&](const QString& line) {
        const QString command = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        if (command == u"idle") {
            recorder.notch.reset();
            recorder.setRecording(false);
            recorder.setBusy(false);
            recorder.setElapsed(QStringLiteral("00:00"));
        } else if (command == u"busy") {
            recorder.setBusy(true);
            recorder.setStatus(rest);
        } else if (command == u"recording") {
            recorder.setBusy(true);
            recorder.setRecording(true);
            recorder.setElapsed(rest);
            if (!recorder.notch) {
                recorder.notch = RecordingNotch::factory(shell)(recorder);
                recorder.notch->orderFrontRegardless();
            }
        } else if (command == u"error") {
            recorder.setError(rest);
        } else if (command == u"clear") {
            recorder.setError({});
        } else if (command == u"options") {
            controller.menuState()->setSettings(rest == u"on");
        } else if (command == u"tab") {
            controller.menuState()->setTab(rest.toInt());
        } else if (command == u"show") {
            controller.show();
        } else if (command == u"quit") {
            app.quit();
        }
        HostRecorder::say("done " + command.toUtf8());
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            run(line);
        }
    });
    controller.show();
    HostRecorder::say("ready");
    return app.exec();
}

#include "UiHost.moc"
