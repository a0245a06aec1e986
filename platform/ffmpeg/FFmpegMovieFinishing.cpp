#include "FFmpegMovieFinishing.h"

#include "FFmpegError.h"
#include "FFmpegMoviePreview.h"
#include "InputOverlayRenderer.h"
#include "MovieMuxer.h"
#include "TrimSpan.h"
#include "TrimmedMovieExport.h"
#include "VideoDecoder.h"
#include "base/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace quillet::ffmpeg {

namespace {

// How much smaller than the MP4's picture a WebM's comes out at its quality
// on screen recordings (the finishing benchmark measures it).
constexpr double kWebmShare = 0.4;
// Containers' own bytes beside the packets.
constexpr int64_t kFileOverhead = 4096;
// A GIF estimate encodes this many stretches of a second of the part kept.
constexpr int kGifSamples = 2;
constexpr double kGifSampleSeconds = 1.0;

// Writes through `write` under a new name beside `destination`, then renames
// it into place: a file already there is replaced only by a whole one, and a
// failed one leaves nothing.
template <typename Write>
void replaceWhole(const QString& destination, Write&& write) {
    const QFileInfo target(destination);
    const QString temporary =
        PlainFile::uniquePath(target.absolutePath(), target.fileName(), QStringLiteral(".part"));
    try {
        write(temporary);
        if (::rename(QFile::encodeName(temporary).constData(),
                     QFile::encodeName(destination).constData()) != 0) {
            throw mediaError(
                QCoreApplication::translate("FFmpegMovieFinishing", "Could not write the movie"),
                AVERROR(errno));
        }
    } catch (...) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
}

int64_t fileSize(const QString& path) {
    return QFileInfo(path).size();
}

class FFmpegFinishedMovie final : public FinishedMovie {
public:
    FFmpegFinishedMovie(const QString& path, const FinishOptions& options)
        : m_path(path)
        , m_options(options)
        , m_decoder(path) {
        const AVStream* st = m_decoder.stream();
        m_end = trackEnd(m_decoder);
        m_duration = MediaTime(m_end * st->time_base.num, st->time_base.den);
        m_size = QSize(st->codecpar->width, st->codecpar->height);
    }

    MediaTime duration() const override { return m_duration; }
    QSize size() const override { return m_size; }
    void setInputOverlays(InputOverlays overlays) override {
        m_overlays = std::move(overlays);
        m_gifEstimates.clear();
    }

    int64_t estimateBytes(const FinishChoice& choice) override {
        if (const QString problem = choice.problem(); !problem.isEmpty()) {
            throw mediaError(problem);
        }
        const TrimSpan span =
            trimSpan(m_decoder.pictures(), m_decoder.timeBase(), choice.trim, m_end);
        const double seconds = double(span.length()) * av_q2d(m_decoder.timeBase());
        switch (choice.format) {
        case FinishFormat::mp4:
            return mp4Bytes(span, true);
        case FinishFormat::webm: {
            const AVStream* st = m_decoder.stream();
            const int fps = st->avg_frame_rate.num > 0
                                ? std::max(1, int(std::lround(av_q2d(st->avg_frame_rate))))
                                : 30;
            const double cap =
                double(webmBitRate(m_size.width(), m_size.height(), fps)) / 8 * seconds;
            const double picture = std::min(cap, double(mp4Bytes(span, false)) * kWebmShare);
            const bool sound = soundTrack() >= 0;
            return int64_t(picture + (sound ? m_options.webm.soundBitRate / 8.0 * seconds : 0)) +
                   kFileOverhead;
        }
        case FinishFormat::gif:
            return gifBytes(choice, span, seconds);
        }
        return 0;
    }

    void save(const FinishChoice& choice, const QString& destination, const Progress& progress,
              std::stop_token stop) override {
        if (const QString problem = choice.problem(); !problem.isEmpty()) {
            throw mediaError(problem);
        }
        InputOverlayRenderer overlay(m_overlays, choice);
        replaceWhole(destination, [&](const QString& temporary) {
            switch (choice.format) {
            case FinishFormat::mp4:
                writeTrimmedMovie(m_path, choice.trim, temporary, m_options.mp4, progress, stop,
                                  &overlay);
                break;
            case FinishFormat::webm:
                writeWebm(m_path, choice.trim, temporary, m_options.webm, progress, stop, &overlay);
                break;
            case FinishFormat::gif:
                writeGif(m_path, choice.trim, choice.gifFramesPerSecond, choice.gifWidth, temporary,
                         m_options.gif, progress, stop, &overlay);
                break;
            }
        });
    }

private:
    int soundTrack() const {
        for (unsigned i = 0; i < m_decoder.format()->nb_streams; ++i) {
            if (m_decoder.format()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                return int(i);
            }
        }
        return -1;
    }

    // The packets of the kept part as the index lists them: the picture's,
    // and with `sound` every sound track's.
    int64_t mp4Bytes(const TrimSpan& span, bool sound) const {
        int64_t bytes = 0;
        int64_t packets = 0;
        const auto& pictures = m_decoder.pictures();
        for (size_t i = span.first; i < span.last; ++i) {
            bytes += pictures[i].size;
            ++packets;
        }
        if (!sound) {
            return bytes;
        }
        const AVRational base = m_decoder.timeBase();
        for (unsigned s = 0; s < m_decoder.format()->nb_streams; ++s) {
            AVStream* st = m_decoder.format()->streams[s];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
                continue;
            }
            const int64_t from = av_rescale_q(span.start, base, st->time_base);
            const int64_t to = av_rescale_q(span.end, base, st->time_base);
            const int entries = avformat_index_get_entries_count(st);
            for (int e = 0; e < entries; ++e) {
                const AVIndexEntry* entry = avformat_index_get_entry(st, e);
                if (entry && entry->timestamp >= from && entry->timestamp < to) {
                    bytes += entry->size;
                    ++packets;
                }
            }
        }
        // The index goes in room reserved for it up front.
        return bytes + kFileOverhead +
               MovieMuxer::indexRoom(packets + 16, int(m_decoder.format()->nb_streams));
    }

    // From real GIFs of short stretches of the part: one full picture, and
    // what each second of change adds.
    int64_t gifBytes(const FinishChoice& choice, const TrimSpan& span, double seconds) {
        const auto key =
            std::make_tuple(span.start, span.end, choice.gifFramesPerSecond, choice.gifWidth,
                            choice.showClicks, choice.showKeys, choice.zoomToClicks);
        if (auto known = m_gifEstimates.find(key); known != m_gifEstimates.end()) {
            return known->second;
        }
        const AVRational base = m_decoder.timeBase();
        const MediaTime start(span.start * base.num, base.den);
        auto sample = [&](MediaTime from, MediaTime length) {
            const QString path = PlainFile::uniquePath(
                QDir::tempPath(), QStringLiteral("quillet-estimate"), QStringLiteral(".gif"));
            struct Remove {
                QString path;
                ~Remove() { QFile::remove(path); }
            } remove{path};
            InputOverlayRenderer overlay(m_overlays, choice);
            writeGif(m_path, MediaTimeRange{from, length}, choice.gifFramesPerSecond,
                     choice.gifWidth, path, m_options.gif, {}, {}, &overlay);
            return fileSize(path);
        };
        int64_t estimate = 0;
        if (seconds <= kGifSamples * kGifSampleSeconds * 1.5) {
            // Short enough to make whole.
            estimate = sample(start, MediaTime(span.length() * base.num, base.den));
        } else {
            const MediaTime one = MediaTime(1, choice.gifFramesPerSecond);
            const MediaTime window = MediaTime::fromSeconds(kGifSampleSeconds, 1000);
            double perSecond = 0;
            int64_t first = 0;
            for (int k = 0; k < kGifSamples; ++k) {
                const double at = seconds * (k + 1) / (kGifSamples + 1) - kGifSampleSeconds / 2;
                const MediaTime from = start + MediaTime::fromSeconds(std::max(0.0, at), 1000);
                const int64_t still = sample(from, one);
                const int64_t moving = sample(from, window);
                perSecond += double(std::max<int64_t>(0, moving - still)) / kGifSampleSeconds;
                first = std::max(first, still);
            }
            perSecond /= kGifSamples;
            estimate = first + int64_t(perSecond * seconds);
        }
        m_gifEstimates[key] = estimate;
        return estimate;
    }

    QString m_path;
    FinishOptions m_options;
    VideoDecoder m_decoder;
    int64_t m_end = 0;
    MediaTime m_duration;
    QSize m_size;
    InputOverlays m_overlays;
    std::map<std::tuple<int64_t, int64_t, int, int, bool, bool, bool>, int64_t> m_gifEstimates;
};

} // namespace

FFmpegMovieFinishing::FFmpegMovieFinishing(FinishOptions options)
    : m_options(std::move(options)) {
    // Quillet writes no log; failures arrive as error codes.
    av_log_set_level(AV_LOG_QUIET);
}

std::unique_ptr<FinishedMovie> FFmpegMovieFinishing::openMovie(const QString& path) {
    return std::make_unique<FFmpegFinishedMovie>(path, m_options);
}

std::unique_ptr<MoviePreview> FFmpegMovieFinishing::openPreview(const QString& path) {
    return std::make_unique<FFmpegMoviePreview>(path);
}

} // namespace quillet::ffmpeg
