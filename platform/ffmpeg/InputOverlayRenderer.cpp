#include "InputOverlayRenderer.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace quillet::ffmpeg {

namespace {

// The ring's colour, a warm yellow that reads on light and dark screens.
const QColor kRing(255, 196, 0);

// Blends `image` (premultiplied ARGB) onto the 4:2:0 picture with its top
// left at `at` (even), in BT.709 limited range as the recordings are.
void blend(AVFrame& frame, const QImage& image, QPoint at) {
    const int x0 = std::max(0, at.x()) & ~1;
    const int y0 = std::max(0, at.y()) & ~1;
    const int x1 = std::min(frame.width, at.x() + image.width()) & ~1;
    const int y1 = std::min(frame.height, at.y() + image.height()) & ~1;
    auto pixel = [&](int x, int y) -> QRgb {
        const int ix = x - at.x();
        const int iy = y - at.y();
        if (ix < 0 || iy < 0 || ix >= image.width() || iy >= image.height()) {
            return 0;
        }
        return reinterpret_cast<const QRgb*>(image.constScanLine(iy))[ix];
    };
    for (int y = y0; y < y1; y += 2) {
        uint8_t* u = frame.data[1] + (y / 2) * frame.linesize[1];
        uint8_t* v = frame.data[2] + (y / 2) * frame.linesize[2];
        for (int x = x0; x < x1; x += 2) {
            double sumA = 0, sumR = 0, sumG = 0, sumB = 0;
            for (int dy = 0; dy < 2; ++dy) {
                uint8_t* luma = frame.data[0] + (y + dy) * frame.linesize[0];
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = pixel(x + dx, y + dy);
                    const double a = qAlpha(p) / 255.0;
                    if (a <= 0) {
                        continue;
                    }
                    const double r = qRed(p), g = qGreen(p), b = qBlue(p);
                    const double ly = 16 * a + (0.1826 * r + 0.6142 * g + 0.0620 * b);
                    uint8_t& dst = luma[x + dx];
                    dst = uint8_t(std::clamp(std::lround(dst * (1 - a) + ly), 0L, 255L));
                    sumA += a;
                    sumR += r;
                    sumG += g;
                    sumB += b;
                }
            }
            if (sumA <= 0) {
                continue;
            }
            const double a = sumA / 4, r = sumR / 4, g = sumG / 4, b = sumB / 4;
            const double cu = 128 * a + (-0.1006 * r - 0.3386 * g + 0.4392 * b);
            const double cv = 128 * a + (0.4392 * r - 0.3989 * g - 0.0403 * b);
            uint8_t& du = u[x / 2];
            uint8_t& dv = v[x / 2];
            du = uint8_t(std::clamp(std::lround(du * (1 - a) + cu), 0L, 255L));
            dv = uint8_t(std::clamp(std::lround(dv * (1 - a) + cv), 0L, 255L));
        }
    }
}

FramePtr newPicture(const AVFrame& like) {
    FramePtr out = makeFrame();
    if (!out) {
        throw mediaError(
            QCoreApplication::translate("InputOverlayRenderer", "Could not draw the picture"),
            AVERROR(ENOMEM));
    }
    out->format = AV_PIX_FMT_YUV420P;
    out->width = like.width;
    out->height = like.height;
    const int ret = av_frame_get_buffer(out.get(), 0);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("InputOverlayRenderer", "Could not draw the picture"), ret);
    }
    av_frame_copy_props(out.get(), &like);
    return out;
}

} // namespace

InputOverlayRenderer::InputOverlayRenderer(InputOverlays overlays, const FinishChoice& choice)
    : m_overlays(std::move(overlays))
    , m_rings(choice.showClicks && !m_overlays.rings.empty())
    , m_captions(choice.showKeys && !m_overlays.captions.empty())
    , m_zoom(choice.zoomToClicks && !m_overlays.zoom.moves.empty())
    , m_active(m_rings || m_captions || m_zoom) {}

bool InputOverlayRenderer::moving(double from, double to) const {
    if (m_rings) {
        for (const ClickRing& ring : m_overlays.rings) {
            if (ring.time <= to && ring.time + ClickRing::seconds >= from) {
                return true;
            }
        }
    }
    if (m_captions) {
        for (const KeyCaption& caption : m_overlays.captions) {
            if ((caption.start > from && caption.start <= to) ||
                (caption.end - KeyCaption::fadeSeconds <= to && caption.end >= from)) {
                return true;
            }
        }
    }
    if (m_zoom) {
        for (const ZoomMove& move : m_overlays.zoom.moves) {
            if (move.start <= to && move.end >= from) {
                return true;
            }
        }
    }
    return false;
}

const QImage& InputOverlayRenderer::captionImage(const QString& text, int height) {
    auto known = m_captionImages.find(text);
    if (known != m_captionImages.end()) {
        return known->second;
    }
    QFont font;
    font.setPixelSize(std::max(10, int(std::lround(height * 0.045))));
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const int padX = font.pixelSize();
    const int padY = font.pixelSize() / 2;
    const QSize size(metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 20, 215));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 4.0, size.height() / 4.0);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    painter.end();
    return m_captionImages.emplace(text, std::move(image)).first->second;
}

FramePtr InputOverlayRenderer::draw(const AVFrame& picture, double seconds) {
    if (picture.format != AV_PIX_FMT_YUV420P && picture.format != AV_PIX_FMT_YUVJ420P) {
        throw mediaError(QStringLiteral("Clicks, keys and zoom need a 4:2:0 picture."));
    }
    const int width = picture.width;
    const int height = picture.height;
    const QRectF whole(0, 0, width, height);

    // The zoomed part, on even pixels for the half-size colour planes.
    QRectF shown = whole;
    if (m_zoom) {
        const double sx = m_overlays.frame.isEmpty() ? 1 : double(width) / m_overlays.frame.width();
        const double sy =
            m_overlays.frame.isEmpty() ? 1 : double(height) / m_overlays.frame.height();
        const QRectF r = m_overlays.zoom.rectAt(seconds);
        shown = QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    }
    const int cw = std::clamp(int(std::lround(shown.width() / 2)) * 2, 2, width & ~1);
    const int ch = std::clamp(int(std::lround(shown.height() / 2)) * 2, 2, height & ~1);
    const int cx = std::clamp(int(std::lround(shown.x() / 2)) * 2, 0, (width - cw) & ~1);
    const int cy = std::clamp(int(std::lround(shown.y() / 2)) * 2, 0, (height - ch) & ~1);
    const bool zoomed = cw < (width & ~1) || ch < (height & ~1);

    FramePtr out = newPicture(picture);
    if (zoomed) {
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), cw, ch, AV_PIX_FMT_YUV420P, width,
                                            height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                            nullptr, nullptr));
        if (!m_scaler) {
            throw mediaError(QCoreApplication::translate("InputOverlayRenderer",
                                                         "Could not scale the picture."));
        }
        const uint8_t* planes[3] = {
            picture.data[0] + cy * picture.linesize[0] + cx,
            picture.data[1] + (cy / 2) * picture.linesize[1] + cx / 2,
            picture.data[2] + (cy / 2) * picture.linesize[2] + cx / 2,
        };
        sws_scale(m_scaler.get(), planes, picture.linesize, 0, ch, out->data, out->linesize);
    } else {
        av_frame_copy(out.get(), &picture);
    }
    // Where a point of the picture lands in the drawn one.
    const double scaleX = double(width) / cw;
    const double scaleY = double(height) / ch;
    const double sizeScale = height / 1080.0;
    const double sx = m_overlays.frame.isEmpty() ? 1 : double(width) / m_overlays.frame.width();
    const double sy = m_overlays.frame.isEmpty() ? 1 : double(height) / m_overlays.frame.height();

    if (m_rings) {
        const double radius = ClickRing::finalRadius * sizeScale;
        const double pen = std::max(2.0, 5 * sizeScale);
        for (const ClickRing& ring : m_overlays.rings) {
            const double age = seconds - ring.time;
            if (age < 0 || age >= ClickRing::seconds) {
                continue;
            }
            const double p = age / ClickRing::seconds;
            const double eased = 1 - (1 - p) * (1 - p);
            const double r = radius * (0.3 + 0.7 * eased);
            const QPointF centre((ring.centre.x() * sx - cx) * scaleX,
                                 (ring.centre.y() * sy - cy) * scaleY);
            const int side = int(std::ceil(2 * (radius + 2 * pen))) + 4;
            const QPoint at(int(std::floor(centre.x())) - side / 2,
                            int(std::floor(centre.y())) - side / 2);
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // A dark edge on either side, so the ring shows on light
            // screens as well as dark ones.
            const float fade = float(1 - p * p * p);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f * fade), pen * 2));
            painter.drawEllipse(centre - QPointF(at), r, r);
            QColor colour = kRing;
            colour.setAlphaF(0.95f * fade);
            painter.setPen(QPen(colour, pen));
            painter.drawEllipse(centre - QPointF(at), r, r);
            painter.end();
            // Even corners keep the colour planes in step.
            const QPoint even(at.x() & ~1, at.y() & ~1);
            if (even != at) {
                QImage shifted(side + 2, side + 2, QImage::Format_ARGB32_Premultiplied);
                shifted.fill(Qt::transparent);
                QPainter copy(&shifted);
                copy.setCompositionMode(QPainter::CompositionMode_Source);
                copy.drawImage(at - even, image);
                copy.end();
                blend(*out, shifted, even);
            } else {
                blend(*out, image, at);
            }
        }
    }
    if (m_captions) {
        for (const KeyCaption& caption : m_overlays.captions) {
            const double opacity = caption.opacityAt(seconds);
            if (opacity <= 0) {
                continue;
            }
            const QImage& full = captionImage(caption.text, height);
            QImage image = full;
            if (opacity < 1) {
                image = QImage(full.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setOpacity(opacity);
                painter.drawImage(0, 0, full);
            }
            const QPoint at(((width - image.width()) / 2) & ~1,
                            (height - image.height() - int(height * 0.08)) & ~1);
            blend(*out, image, at);
        }
    }
    return out;
}

} // namespace quillet::ffmpeg
