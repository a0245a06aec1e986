// Shows the benchmark's screen content full screen: a new frame `--fps`
// times a second, or frame 0 only with `--still`, until killed; `--clock`
// is frame 0 with a clock in its top right corner that changes once a
// second, and nothing else (what a desk with a panel clock shows). Prints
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
    Painter(int fps, bool still, bool clock)
        : m_fps(fps)
        , m_still(still || clock)
        , m_clockShown(clock) {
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
        if (!m_still) {
            m_timer.start(1000 / (m_fps * 3));
        }
        if (m_clockShown) {
            m_clockArea = QRect(area.width() - 200, 40, 160, 36);
            connect(&m_tick, &QTimer::timeout, this, [this] {
                m_seconds = m_clock.elapsed() / 1000;
                update(m_clockArea);
            });
            m_tick.setTimerType(Qt::PreciseTimer);
            m_tick.start(1000);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        if (m_clockShown) {
            p.fillRect(m_clockArea, QColor(30, 34, 44));
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setPixelSize(22);
            p.setFont(font);
            const int64_t s = m_seconds;
            p.drawText(m_clockArea, Qt::AlignCenter,
                       QStringLiteral("%1:%2:%3")
                           .arg(10 + s / 3600 % 12, 2, 10, QLatin1Char('0'))
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0')));
        }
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
    bool m_clockShown;
    QRect m_clockArea;
    QTimer m_tick;
    int64_t m_seconds = 0;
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
    bool clock = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a == "--still") {
            still = true;
        } else if (a == "--clock") {
            clock = true;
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
    Painter painter(std::max(1, fps), still, clock);
    // A Wayland compositor places windows itself; full screen is the place.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        painter.showFullScreen();
    } else {
        painter.show();
    }
    return app.exec();
}
