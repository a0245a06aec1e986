#include "AudioTimeline.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace quillet::ffmpeg {

namespace {

// Timing errors beyond this are gaps or overlaps, handled at once; smaller
// ones are drift and jitter, absorbed by resampling.
constexpr double kHardError = 0.1;
// The drift estimate follows the error over about this many seconds ...
constexpr double kErrorSmoothing = 1.0;
// ... and is worked off over this many seconds, at most 1% faster or slower.
constexpr double kCorrectionSpan = 1.0;
constexpr double kMaxCorrection = 0.01;

// Sound that cannot be converted would leave a silent track behind, with
// nobody told: the recording fails instead, saying which sound it was.
Error conversionError(int rate, int channels, int averror) {
    return mediaError(
        (channels == 1 ? QCoreApplication::translate(
                             "AudioTimeline",
                             "Could not convert the sound (%1 Hz, 1 channel) for the recording")
                       : QCoreApplication::translate(
                             "AudioTimeline",
                             "Could not convert the sound (%1 Hz, %n channels) for the recording",
                             nullptr, channels))
            .arg(rate),
        averror);
}

AVChannelLayout layoutFor(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

} // namespace

AudioTimeline::AudioTimeline(int rate, int channels)
    : m_rate(rate)
    , m_channels(channels) {
    m_out.resize(static_cast<size_t>(channels));
}

int64_t AudioTimeline::end() const {
    return m_position + (m_swr ? swr_get_delay(m_swr.get(), m_rate) : 0);
}

void AudioTimeline::configure(int inRate, int inChannels, AudioSink& sink) {
    if (m_swr && inRate == m_inRate && inChannels == m_inChannels) {
        return;
    }
    drain(sink);
    AVChannelLayout in = layoutFor(inChannels);
    AVChannelLayout out = layoutFor(m_channels);
    SwrContext* swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLTP, m_rate, &in,
                                         AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    SwrPtr owned(swr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0) {
        throw conversionError(inRate, inChannels, made);
    }
    // Resampling stays on at equal rates so drift can be corrected smoothly.
    av_opt_set_int(swr, "flags", SWR_FLAG_RESAMPLE, 0);
    // A plain average to mono and a copy to both sides from mono, at full
    // level; other layouts take the library's standard down-mix.
    if (inChannels == 2 && m_channels == 1) {
        const double matrix[2] = {0.5, 0.5};
        swr_set_matrix(swr, matrix, 2);
    } else if (inChannels == 1 && m_channels == 2) {
        const double matrix[2] = {1.0, 1.0};
        swr_set_matrix(swr, matrix, 1);
    }
    if (const int ret = swr_init(swr); ret < 0) {
        throw conversionError(inRate, inChannels, ret);
    }
    m_swr = std::move(owned);
    m_inRate = inRate;
    m_inChannels = inChannels;
}

void AudioTimeline::append(double start, const AudioBuffer& audio, AudioSink& sink) {
    if (audio.sampleRate <= 0 || audio.channels <= 0 || !std::isfinite(start)) {
        return;
    }
    int frames = audio.frameCount();
    if (frames <= 0) {
        return;
    }
    configure(audio.sampleRate, audio.channels, sink);
    const float* data = audio.samples.data();
    auto expected = static_cast<int64_t>(std::llround(start * m_rate));
    double error = static_cast<double>(expected - end());
    const double hard = kHardError * m_rate;
    if (!m_placed || error > hard) {
        if (error > 0) {
            // A gap, or the first sound after the start: silence fills it.
            drain(sink);
            configure(audio.sampleRate, audio.channels, sink);
            sink.writeSilence(expected - m_position);
            m_position = expected;
            error = static_cast<double>(expected - end());
        }
        m_filteredError = 0.0;
    }
    if (error < -hard || (!m_placed && error < 0)) {
        // Timed before what is written: only the part after it is new.
        auto skip = static_cast<int64_t>(std::ceil(-error * audio.sampleRate / m_rate));
        if (skip >= frames) {
            return;
        }
        data += skip * audio.channels;
        frames -= static_cast<int>(skip);
        m_filteredError = 0.0;
        error = 0.0;
    }
    m_placed = true;

    double seconds = static_cast<double>(frames) / audio.sampleRate;
    double weight = std::min(1.0, seconds / kErrorSmoothing);
    m_filteredError += weight * (error - m_filteredError);
    const int span = static_cast<int>(kCorrectionSpan * m_rate);
    double limit = kMaxCorrection * span;
    auto delta = static_cast<int>(std::lround(std::clamp(m_filteredError, -limit, limit)));
    swr_set_compensation(m_swr.get(), delta, delta == 0 ? 0 : span);

    convert(data, frames, sink);
}

void AudioTimeline::convert(const float* interleaved, int frames, AudioSink& sink) {
    int capacity = swr_get_out_samples(m_swr.get(), frames);
    if (capacity < 0) {
        throw conversionError(m_inRate, m_inChannels, capacity);
    }
    if (capacity == 0) {
        return;
    }
    std::vector<float*> planes(static_cast<size_t>(m_channels));
    for (int c = 0; c < m_channels; ++c) {
        m_out[static_cast<size_t>(c)].resize(static_cast<size_t>(capacity));
        planes[static_cast<size_t>(c)] = m_out[static_cast<size_t>(c)].data();
    }
    const auto* in = reinterpret_cast<const uint8_t*>(interleaved);
    int produced = swr_convert(m_swr.get(), reinterpret_cast<uint8_t**>(planes.data()), capacity,
                               interleaved ? &in : nullptr, frames);
    if (produced < 0) {
        throw conversionError(m_inRate, m_inChannels, produced);
    }
    if (produced > 0) {
        sink.write(planes.data(), produced);
        m_position += produced;
    }
}

void AudioTimeline::drain(AudioSink& sink) {
    if (!m_swr) {
        return;
    }
    while (swr_get_delay(m_swr.get(), m_rate) > 0) {
        int64_t before = m_position;
        convert(nullptr, 0, sink);
        if (m_position == before) {
            break;
        }
    }
    // A drained resampler starts afresh with the next sound.
    m_swr.reset();
}

void AudioTimeline::padTo(int64_t frames, AudioSink& sink) {
    if (frames <= end()) {
        return;
    }
    drain(sink);
    if (frames > m_position) {
        sink.writeSilence(frames - m_position);
        m_position = frames;
    }
    m_placed = true;
    m_filteredError = 0.0;
}

void AudioTimeline::finish(AudioSink& sink) {
    drain(sink);
}

} // namespace quillet::ffmpeg
