#include "DesktopDriver.h"

#include "base/HostClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <pulse/simple.h>

namespace quillet::e2e {

void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// exitCode keeps its initial -1 when the program cannot start, times out or crashes, so a test for
// 0 covers all of these. After a failed start err holds Qt's message; after a timeout out and err
// hold what had arrived by then.
ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(5000)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    // Read as it comes, so a large output never fills the pipe.
    waitUntil(
        [&] {
            result.out += process.readAllStandardOutput();
            result.err += process.readAllStandardError();
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.out += process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

void clickAt(QPoint point) {
    run("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y())});
    run("xdotool", {"mousedown", "1"});
    // Events are handled between press and release, so a window of this process can act on the
    // press before the release is sent.
    spin(100);
    run("xdotool", {"mouseup", "1"});
}

bool answerSaveDialog(const QString& name, int timeoutMs) {
    QFileDialog* dialog = nullptr;
    const bool shown = waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // xdotool types into whichever window has the focus, so a visible dialog is not
                // enough: it must also be the active one.
                if (auto* d = qobject_cast<QFileDialog*>(w);
                    d && d->isVisible() && d->isActiveWindow()) {
                    dialog = d;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (!shown) {
        return false;
    }
    spin(200);
    // Selects the suggested name so that the typed one replaces it. A true result means the keys
    // were sent, not that the dialog accepted them.
    run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    run("xdotool", {"type", "--delay", "20", name});
    run("xdotool", {"key", "Return"});
    return true;
}

QJsonObject probe(const QString& path) {
    const ProcessResult r = run(
        "ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path});
    // Output that is not JSON, including none at all, gives an empty object, in which firstStream
    // then finds nothing.
    return QJsonDocument::fromJson(r.out).object();
}

QJsonObject firstStream(const QJsonObject& probed, const QString& type) {
    for (const QJsonValue& s : probed["streams"].toArray()) {
        if (s.toObject()["codec_type"].toString() == type) {
            return s.toObject();
        }
    }
    return {};
}

std::vector<FrameLevel> frameLevels(const QString& path, const QRect& area) {
    QString escaped = path;
    // Backslashes are doubled first; done later, this would also double those added before colons.
    // A path a:b becomes a\:b.
    escaped.replace("\\", "\\\\").replace(":", "\\:").replace("'", "\\'");
    const QString graph = QStringLiteral("movie='%1',crop=%2:%3:%4:%5,signalstats")
                              .arg(escaped)
                              .arg(area.width())
                              .arg(area.height())
                              .arg(area.x())
                              .arg(area.y());
    const ProcessResult r =
        run("ffprobe",
            {"-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
             "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"},
            120000);
    std::vector<FrameLevel> levels;
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // The output ends in a newline, so the last piece of the split is empty, has one field and
        // is skipped.
        if (fields.size() >= 2) {
            levels.push_back({fields[0].toDouble(), fields[1].toDouble()});
        }
    }
    return levels;
}

QColor pixelAt(const QString& path, double seconds, QPoint point) {
    const ProcessResult r =
        run("ffmpeg",
            {"-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", path, "-frames:v", "1",
             "-vf", QStringLiteral("format=rgb24,crop=1:1:%1:%2").arg(point.x()).arg(point.y()),
             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (r.out.size() < 3) {
        return {};
    }
    const auto* rgb = reinterpret_cast<const uchar*>(r.out.constData());
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QImage frameAt(const QString& path, double seconds) {
    const ProcessResult r =
        run("ffmpeg", {"-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", path,
                       "-frames:v", "1", "-f", "image2pipe", "-vcodec", "png", "-"});
    return QImage::fromData(r.out, "PNG").convertToFormat(QImage::Format_RGB32);
}

QImage lastFrame(const QString& path) {
    QTemporaryDir dir;
    const QString png = dir.filePath("last.png");
    run("ffmpeg",
        {"-v", "error", "-sseof", "-1.5", "-i", path, "-map", "0:v:0", "-update", "1", "-y", png});
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QImage frameAtOrLast(const QString& path, double seconds) {
    const QImage picture = frameAt(path, seconds);
    return picture.isNull() ? lastFrame(path) : picture;
}

std::optional<QPointF> redCentre(const QImage& image, const QRect& area) {
    double x = 0;
    double y = 0;
    int n = 0;
    for (int j = std::max(0, area.top()); j <= std::min(image.height() - 1, area.bottom()); ++j) {
        for (int i = std::max(0, area.left()); i <= std::min(image.width() - 1, area.right());
             ++i) {
            const QColor c = image.pixelColor(i, j);
            if (c.red() - c.green() > 80 && c.red() - c.blue() > 60) {
                x += i;
                y += j;
                ++n;
            }
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return QPointF(x / n, y / n);
}

DecodedAudio decodeAudio(const QString& path) {
    DecodedAudio audio;
    audio.start = firstStream(probe(path), "audio")["start_time"].toString().toDouble();
    const ProcessResult r = run("ffmpeg",
                                {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                                 "48000", "-f", "f32le", "-"},
                                120000);
    // Whole samples only: 10 bytes would give 2 floats and leave the last 2 bytes out.
    audio.samples.resize(static_cast<size_t>(r.out.size()) / sizeof(float));
    std::memcpy(audio.samples.data(), r.out.constData(), audio.samples.size() * sizeof(float));
    return audio;
}

ColourWindow::ColourWindow(QRect geometry, QColor colour)
    : m_colour(colour) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(geometry);
}

void ColourWindow::paintNow(QColor colour) {
    m_colour = colour;
    // Without this reset, paintEvent would go on drawing noise and ignore the new colour.
    m_noise = false;
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ColourWindow::paintNoise() {
    m_noise = true;
    repaint();
}

bool ColourWindow::showAndWait() {
    show();
    return waitUntil([this] { return windowHandle() && windowHandle()->isExposed(); }, 5000);
}

void ColourWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_noise) {
        painter.fillRect(rect(), m_colour);
        return;
    }
    // One random word per 4 by 4 block: a 400 by 300 window needs a 100 by 75 image, 7500 words,
    // stretched over the whole window. RGB32 rows have no padding, so the bytes can be filled as
    // one run.
    QImage noise(size() / 4, QImage::Format_RGB32);
    auto* words = reinterpret_cast<quint32*>(noise.bits());
    QRandomGenerator::global()->fillRange(words, static_cast<qsizetype>(noise.sizeInBytes() / 4));
    painter.drawImage(rect(), noise);
}

struct TonePlayer::Stream {
    pa_simple* handle = nullptr;
    ~Stream() {
        if (handle) {
            // Blocks until the samples already written have been played.
            pa_simple_drain(handle, nullptr);
            pa_simple_free(handle);
        }
    }
};

constexpr int rate = 48000;

TonePlayer::TonePlayer()
    : m_stream(std::make_unique<Stream>()) {
    pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rate, 2};
    pa_buffer_attr attributes{};
    // 48000 frames of 2 floats make 384 bytes per ms. The target buffer is then 7680 bytes, or 20
    // ms, and the minimum request 1920 bytes, exactly one 5 ms chunk of loop. Fields set to -1
    // leave the choice to the server.
    const uint32_t bytesPerMs = rate * 2 * sizeof(float) / 1000;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = 20 * bytesPerMs;
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = 5 * bytesPerMs;
    attributes.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    m_stream->handle = pa_simple_new(nullptr, "quillet-e2e", PA_STREAM_PLAYBACK, nullptr, "tone",
                                     &format, nullptr, &attributes, &error);
    m_ok = m_stream->handle != nullptr;
    if (m_ok) {
        // The thread starts only once the stream is open, so loop can use the handle unchecked.
        m_thread = std::thread([this] { loop(); });
    }
}

TonePlayer::~TonePlayer() {
    // The thread must end before m_stream is destroyed, since loop uses its handle. It sees the
    // flag at its next chunk.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TonePlayer::playAt(double hostTime, double seconds, double frequency) {
    m_frequency = frequency;
    m_toneEnd = hostTime + seconds;
    // Stored last, while loop reads it first: a pass that sees the new start also sees the new end
    // and frequency. There is one slot, so a second call replaces the earlier tone.
    m_toneStart = hostTime;
}

void TonePlayer::loop() {
    constexpr int chunk = rate / 200; // 5 ms
    std::vector<float> buffer(chunk * 2);
    // Steady once 100 chunks in a row were taken at the real rate.
    int onTime = 0;
    double lastWrite = HostClock::now();
    while (!m_stop) {
        int error = 0;
        const pa_usec_t latency = pa_simple_get_latency(m_stream->handle, &error);
        const double writeTime = HostClock::now();
        // A gap of 20 ms or more between passes, or zero latency, starts the count again. 100
        // chunks are half a second of sound, and m_steady is not cleared afterwards.
        onTime = latency > 0 && writeTime - lastWrite < 0.02 ? onTime + 1 : 0;
        lastWrite = writeTime;
        if (onTime >= 100) {
            m_steady = true;
        }
        // When the first sample written now will be heard.
        const double heardAt = HostClock::now() + static_cast<double>(latency) / 1e6;
        const double start = m_toneStart;
        const double end = m_toneEnd;
        const double frequency = m_frequency;
        for (int i = 0; i < chunk; ++i) {
            // With 20 ms of latency, sample 0 is heard 20 ms from now and sample 120 another 2.5
            // ms later. A tone can therefore begin in the middle of a chunk.
            const double t = heardAt + static_cast<double>(i) / rate;
            float v = 0;
            if (start >= 0 && t >= start && t < end) {
                // The phase counts from the tone's start, so the sine begins at zero.
                v = static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * (t - start)));
            }
            buffer[2 * i] = buffer[2 * i + 1] = v;
        }
        // The write blocks while the buffer is full, which paces the loop. A failed write ends the
        // thread, and later tones stay silent.
        if (pa_simple_write(m_stream->handle, buffer.data(), buffer.size() * sizeof(float),
                            &error) < 0) {
            return;
        }
    }
}

} // namespace quillet::e2e
