#include "OverlayProbe.h"

#include "support/MovieDecoding.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace quillet::test {

namespace {

int lumaAt(const Picture& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    return p.y[size_t(y) * size_t(p.width) + size_t(x)];
}

double bilinear(const Picture& p, double x, double y) {
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    return (lumaAt(p, x0, y0) * (1 - fx) + lumaAt(p, x0 + 1, y0) * fx) * (1 - fy) +
           (lumaAt(p, x0, y0 + 1) * (1 - fx) + lumaAt(p, x0 + 1, y0 + 1) * fx) * fy;
}

template <typename Each>
void eachChanged(const Picture& drawn, const Picture& plain, QRect area, int threshold,
                 Each&& each) {
    area = area.intersected(
        QRect(0, 0, std::min(drawn.width, plain.width), std::min(drawn.height, plain.height)));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(lumaAt(drawn, x, y) - lumaAt(plain, x, y)) > threshold) {
                each(x, y);
            }
        }
    }
}

} // namespace

std::optional<QPointF> changedCentre(const Picture& drawn, const Picture& plain, QRect area,
                                     int threshold) {
    double sx = 0, sy = 0;
    int n = 0;
    eachChanged(drawn, plain, area, threshold, [&](int x, int y) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
    });
    if (n == 0) {
        return std::nullopt;
    }
    return QPointF(sx / n, sy / n);
}

int changedPixels(const Picture& drawn, const Picture& plain, QRect area, int threshold) {
    int n = 0;
    eachChanged(drawn, plain, area, threshold, [&](int, int) { ++n; });
    return n;
}

double zoomError(const Picture& zoomed, const Picture& source, const QRectF& rect) {
    double sum = 0;
    int n = 0;
    const double sx = rect.width() / zoomed.width;
    const double sy = rect.height() / zoomed.height;
    for (int j = 1; j < 16; ++j) {
        for (int i = 1; i < 16; ++i) {
            const int x = zoomed.width * i / 16;
            const int y = zoomed.height * j / 16;
            const double at =
                bilinear(source, rect.x() + (x + 0.5) * sx - 0.5, rect.y() + (y + 0.5) * sy - 0.5);
            sum += std::abs(lumaAt(zoomed, x, y) - at);
            ++n;
        }
    }
    return sum / n;
}

std::vector<Picture> picturesAt(const QString& path, const std::vector<double>& times) {
    std::vector<Picture> shown(times.size());
    ffmpeg::InputFormatPtr movie = openMovie(path);
    const int index = videoStreamOf(*movie, path);
    const AVRational base = movie->streams[index]->time_base;
    // Pictures come in presentation order: no movie of ours reorders them.
    decodeStream(*movie, index, [&](const AVFrame& frame) {
        const double time = double(frame.best_effort_timestamp) * av_q2d(base);
        for (size_t i = 0; i < times.size(); ++i) {
            if (time > times[i] + 1e-6 && !shown[i].y.empty()) {
                continue;
            }
            Picture& p = shown[i];
            p.time = time;
            p.width = frame.width;
            p.height = frame.height;
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? p.width / 2 : p.width;
                const int h = plane ? p.height / 2 : p.height;
                auto& dest = plane == 0 ? p.y : plane == 1 ? p.u : p.v;
                dest.resize(size_t(w) * size_t(h));
                for (int row = 0; row < h; ++row) {
                    std::copy_n(frame.data[plane] + row * frame.linesize[plane], w,
                                dest.begin() + std::ptrdiff_t(row) * w);
                }
            }
        }
    });
    return shown;
}

QColor patternAt(int x, int y, int width, int height) {
    return QColor(std::clamp(x * 255 / std::max(1, width - 1), 0, 255),
                  std::clamp(y * 255 / std::max(1, height - 1), 0, 255), 128);
}

} // namespace quillet::test
