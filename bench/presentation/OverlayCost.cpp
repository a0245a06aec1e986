// What the drawing overlay costs the recorder's process, on the real X
// server at 1920 x 1080, with the pointer moved from another process:
//   presentation_overlay --mode=idle|laser|pen [--seconds=S] [--driver=PATH]
// idle: the interact tool and no marks. laser: the laser follows a pointer
// that moves all the time. pen: 50 pen marks on screen while a new one is
// drawn with the button held. Prints one line:
//   mode=… cpu_s_per_s=… ticks_per_s=… paints_per_s=… painted_mpx_per_s=…
// CPU is user plus system time of this whole process (every Qt thread)
// over the measured seconds; ticks are the laser's samples.
#include "base/HostClock.h"
#include "bench/CpuSeconds.h"
#include "platform/x11/X11DesktopShell.h"
#include "presentation/DrawingPanel.h"
#include "presentation/PresentationSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <random>

using namespace quillet;

namespace {

// Runs the event loop as the application would, without waking it.
void spin(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Fifty wavy strokes of 60 points across the screen, drawn as a hand would
// have drawn them, a second apart.
void drawFiftyMarks(PresentationSession& session) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.05, 0.85);
    session.select(PresentationTool::pen);
    double t = HostClock::now() - 60;
    for (int m = 0; m < 50; ++m) {
        const double x = place(random);
        const double y = place(random);
        session.begin({x, y}, t);
        for (int i = 1; i < 60; ++i) {
            t += 1.0 / 120;
            session.move({x + 0.002 * i, y + 0.03 * std::sin(i * 0.2 + m)}, t);
        }
        session.endMark();
        t += 0.5;
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QString mode = QStringLiteral("idle");
    double seconds = 8;
    QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/presentation_pointer");
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith(QLatin1String("--mode="))) {
            mode = a.mid(7);
        } else if (a.startsWith(QLatin1String("--seconds="))) {
            seconds = a.mid(10).toDouble();
        } else if (a.startsWith(QLatin1String("--driver="))) {
            driver = a.mid(9);
        }
    }
    if (mode != u"idle" && mode != u"laser" && mode != u"pen") {
        std::fprintf(stderr, "usage: presentation_overlay --mode=idle|laser|pen [--seconds=S]\n");
        return 2;
    }

    QTemporaryDir folder;
    x11::X11DesktopShell shell;
    PresentationSession session;
    session.setDesktopShell(&shell);
    const double hostStart = HostClock::now();
    session.start(QRectF(0, 0, 1920, 1080), folder.path() + QStringLiteral("/Annotations.json"),
                  true, [hostStart](double h) { return std::max(0.0, h - hostStart); });
    if (mode == u"pen") {
        drawFiftyMarks(session);
    } else if (mode == u"laser") {
        session.select(PresentationTool::laser);
    }
    // Shown, painted, settled.
    spin(1.0);

    QProcess pointer;
    if (mode != u"idle") {
        pointer.start(driver, {mode == u"pen" ? QStringLiteral("drag") : QStringLiteral("circle"),
                               QString::number(seconds + 1.5)});
        if (!pointer.waitForStarted()) {
            std::fprintf(stderr, "presentation_overlay: cannot start %s\n", qPrintable(driver));
            return 1;
        }
        spin(0.5);
    }
    DrawingPanel& canvas = *session.canvas();
    const int64_t paints0 = canvas.paints();
    const int64_t pixels0 = canvas.paintedPixels();
    const size_t samples0 = session.timeline().pointers.size();
    const double cpu0 = bench::cpuSeconds();
    const double wall0 = HostClock::now();
    spin(seconds);
    const double wall = HostClock::now() - wall0;
    const double cpu = bench::cpuSeconds() - cpu0;
    const double ticks =
        mode == u"laser" ? double(session.timeline().pointers.size() - samples0) / wall : 0;
    std::printf("mode=%s cpu_s_per_s=%.4f ticks_per_s=%.1f paints_per_s=%.1f "
                "painted_mpx_per_s=%.3f ticker_rate=%.1f\n",
                qPrintable(mode), cpu / wall, ticks, double(canvas.paints() - paints0) / wall,
                double(canvas.paintedPixels() - pixels0) / wall / 1e6, session.tickRate());
    if (pointer.state() != QProcess::NotRunning) {
        pointer.waitForFinished(5000);
    }
    session.close();
    return 0;
}
