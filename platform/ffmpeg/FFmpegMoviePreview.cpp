#include "FFmpegMoviePreview.h"

#include "FFmpegError.h"
#include "InputOverlayRenderer.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace quillet::ffmpeg {

FFmpegMoviePreview::~FFmpegMoviePreview() = default;

void FFmpegMoviePreview::setInputOverlays(InputOverlays overlays, const FinishChoice& choice) {
    m_overlay = std::make_unique<InputOverlayRenderer>(std::move(overlays), choice);
    if (!m_overlay->active()) {
        m_overlay.reset();
    }
    m_last.reset();
}

FFmpegMoviePreview::FFmpegMoviePreview(const QString& path)
    : m_decoder(path)
    , m_picture(makeFrame())
    , m_scratch(makeFrame()) {
    if (!m_picture || !m_scratch) {
        throw mediaError(
            QCoreApplication::translate("FFmpegMoviePreview", "Could not read the movie"),
            AVERROR(ENOMEM));
    }
}

void FFmpegMoviePreview::decodeTo(size_t index) {
    const auto& pictures = m_decoder.pictures();
    bool seek = !m_at || index < *m_at;
    // A key picture on the way: starting there is quicker than decoding to it.
    for (size_t i = m_at ? *m_at + 1 : 0; !seek && i <= index; ++i) {
        seek = pictures[i].key;
    }
    if (seek) {
        m_decoder.seek(pictures[index].time);
        m_at.reset();
    }
    while (!m_at || *m_at < index) {
        if (!m_decoder.next(m_scratch.get())) {
            if (m_at) {
                return;
            }
            throw mediaError(
                QCoreApplication::translate("FFmpegMoviePreview", "The movie has no picture."));
        }
        const int64_t t = m_scratch->best_effort_timestamp;
        auto found =
            std::lower_bound(pictures.begin(), pictures.end(), t,
                             [](const IndexedPicture& p, int64_t v) { return p.time < v; });
        const size_t at =
            size_t(std::min<ptrdiff_t>(found - pictures.begin(), ptrdiff_t(pictures.size()) - 1));
        std::swap(m_picture, m_scratch);
        av_frame_unref(m_scratch.get());
        m_at = at;
    }
}

std::shared_ptr<const PixelBuffer> FFmpegMoviePreview::frameAt(MediaTime time, QSize fit) {
    const auto& pictures = m_decoder.pictures();
    const AVRational base = m_decoder.timeBase();
    const int64_t ticks =
        time.isValid() ? av_rescale_q(time.value(), AVRational{1, time.timescale()}, base) : 0;
    auto after = std::upper_bound(pictures.begin(), pictures.end(), ticks,
                                  [](int64_t v, const IndexedPicture& p) { return v < p.time; });
    const size_t index = after == pictures.begin() ? 0 : size_t(after - pictures.begin()) - 1;

    const AVCodecParameters* p = m_decoder.stream()->codecpar;
    QSize size(p->width, p->height);
    if (!fit.isEmpty() && (fit.width() < size.width() || fit.height() < size.height())) {
        size = size.scaled(fit, Qt::KeepAspectRatio);
    }
    size = size.expandedTo(QSize(1, 1));
    if (m_last && m_lastIndex == index && m_lastSize == size &&
        (!m_overlay || m_lastTime == time)) {
        return m_last;
    }
    decodeTo(index);
    FramePtr drawn;
    if (m_overlay) {
        drawn = m_overlay->draw(*m_picture, time.isValid() ? time.seconds() : 0.0);
    }
    const AVFrame& f = drawn ? *drawn : *m_picture;
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), f.width, f.height,
                                        AVPixelFormat(f.format), size.width(), size.height(),
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler) {
        throw mediaError(
            QCoreApplication::translate("FFmpegMoviePreview", "Could not scale the picture."));
    }
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(m_scaler.get(), coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    auto out = std::make_shared<PixelBuffer>(size.width(), size.height());
    uint8_t* planes[1] = {out->data()};
    const int strides[1] = {out->stride()};
    sws_scale(m_scaler.get(), f.data, f.linesize, 0, f.height, planes, strides);
    m_last = out;
    m_lastIndex = index;
    m_lastSize = size;
    m_lastTime = time;
    return out;
}

} // namespace quillet::ffmpeg
