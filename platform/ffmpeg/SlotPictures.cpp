#include "SlotPictures.h"

#include "FFmpegError.h"

#include <QCoreApplication>

namespace quillet::ffmpeg {

SlotPictures::SlotPictures(VideoDecoder& decoder, const TrimSpan& span, int fps)
    : m_decoder(decoder)
    , m_span(span)
    , m_fps(std::max(1, fps))
    , m_current(makeFrame())
    , m_ahead(makeFrame()) {
    if (!m_current || !m_ahead) {
        throw mediaError(QCoreApplication::translate("SlotPictures", "Could not read the movie"),
                         AVERROR(ENOMEM));
    }
    const AVRational base = decoder.timeBase();
    m_count = std::max<int64_t>(
        1, av_rescale_q_rnd(span.length(), base, AVRational{1, m_fps}, AV_ROUND_UP));
    m_decoder.seek(decoder.pictures()[span.first].time);
}

int64_t SlotPictures::slotTime(int64_t slot) const {
    return av_rescale_q(slot, AVRational{1, m_fps}, m_decoder.timeBase());
}

const AVFrame* SlotPictures::at(int64_t slot) {
    const int64_t target = m_span.start + slotTime(slot);
    m_fresh = false;
    for (;;) {
        if (!m_haveAhead && !m_ended) {
            m_haveAhead = m_decoder.next(m_ahead.get());
            m_ended = !m_haveAhead;
        }
        if (!m_haveAhead) {
            break;
        }
        // The first picture is shown from the part's start even when it
        // appeared a little later.
        if (m_haveCurrent && m_ahead->best_effort_timestamp > target) {
            break;
        }
        std::swap(m_current, m_ahead);
        av_frame_unref(m_ahead.get());
        m_haveCurrent = true;
        m_haveAhead = false;
        m_fresh = true;
    }
    return m_haveCurrent ? m_current.get() : nullptr;
}

} // namespace quillet::ffmpeg
