// Shows the benchmark's screen content full screen: a new frame `--fps`
// times a second, or frame 0 only with `--still`, until killed. Prints
// "ready" once the first frame is on screen. With `--raw-frames=N` it writes
// N frames of 1920x1080 BGRA to standard output instead, for encoders that
// read raw video.
#include "ScreenContent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <vector>

using namespace quillet;

namespace {

class Painter : public QRasterWindow {
public:
    Painter(int fps, bool still)
        : m_fps(fps)
        , m_still(still) {
        QRect area = screen()->geometry();
        m_content = std::make_unique<bench::ScreenContent>(area.width(), area.height());
        m_image = QImage(area.size(), QImage::Format_ARGB32);
        m_content->render(0, m_image.bits(), static_cast<int>(m_image.bytesPerLine()));
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setGeometry(area);
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            int64_t n = m_clock.nsecsElapsed() * m_fps / 1000000000;
            if (!m_still && n != m_shown) {
                m_shown = n;
                m_content->render(n, m_image.bits(), static_cast<int>(m_image.bytesPerLine()));
                update();
            }
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1000 / (m_fps * 3));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        if (!m_announced) {
            m_announced = true;
            QTimer::singleShot(200, [] {
                std::printf("ready\n");
                std::fflush(stdout);
            });
        }
    }

private:
    int m_fps;
    bool m_still;
    std::unique_ptr<bench::ScreenContent> m_content;
    QImage m_image;
    QElapsedTimer m_clock;
    QTimer m_timer;
    int64_t m_shown = 0;
    bool m_announced = false;
};

} // namespace

int main(int argc, char** argv) {
    int rawFrames = -1;
    for (int i = 1; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--raw-frames=")) {
            rawFrames = a.mid(13).toInt();
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QGuiApplication app(argc, argv);
    int fps = 30;
    bool still = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a == "--still") {
            still = true;
        } else if (a.startsWith("--fps=")) {
            fps = a.mid(6).toInt();
        }
    }
    if (rawFrames >= 0) {
        bench::ScreenContent content(1920, 1080);
        std::vector<uint8_t> frame(1920 * 1080 * 4);
        for (int n = 0; n < rawFrames; ++n) {
            content.render(n, frame.data(), 1920 * 4, still);
            if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) {
                return 1;
            }
        }
        return 0;
    }
    Painter painter(std::max(1, fps), still);
    // A Wayland compositor places windows itself; full screen is the place.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        painter.showFullScreen();
    } else {
        painter.show();
    }
    return app.exec();
}
