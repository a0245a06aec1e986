#include "WebmExport.h"

#include "FFmpegError.h"
#include "H264Encoder.h"
#include "InputOverlayRenderer.h"
#include "MovieMuxer.h"
#include "OpusTrack.h"
#include "SlotPictures.h"
#include "TrimSpan.h"
#include "VideoDecoder.h"
#include "capture/StreamMovieWriter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quillet::ffmpeg {

namespace {

// Matroska counts in milliseconds.
constexpr AVRational kMilliseconds{1, 1000};
constexpr double kSoundAhead = 1.0;

Error cancelled() {
    return Error(QStringLiteral("FFmpeg"), AVERROR(ECANCELED),
                 QCoreApplication::translate("WebmExport", "The export was cancelled."));
}

// log2 of the tile columns libvpx allows for the width (tiles are at least
// 256 pixels wide), at most four.
int tileColumns(int width) {
    int log2 = 0;
    while (log2 < 2 && (256 << (log2 + 1)) <= width) {
        ++log2;
    }
    return log2;
}

} // namespace

int64_t webmBitRate(int width, int height, int fps) {
    return StreamMovieWriter::averageBitRate(width, height, fps);
}

void writeWebm(const QString& source, const std::optional<MediaTimeRange>& trim,
               const QString& destination, const WebmSettings& settings,
               const FinishedMovie::Progress& progress, std::stop_token stop,
               InputOverlayRenderer* overlay) {
    VideoDecoder decoder(source);
    const AVStream* st = decoder.stream();
    const AVRational base = st->time_base;
    const TrimSpan span = trimSpan(decoder.pictures(), base, trim, trackEnd(decoder));
    const auto& pictures = decoder.pictures();
    const int width = st->codecpar->width & ~1;
    const int height = st->codecpar->height & ~1;
    // The recording's rate: its pictures' finest spacing, not their average
    // (a still screen has none).
    int fps = 30;
    for (AVRational rate : {st->r_frame_rate, st->avg_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            fps = std::clamp(int(std::lround(av_q2d(rate))), 1, 240);
            break;
        }
    }

    // An overlay moves on its own: at least 30 pictures a second, however
    // seldom a still screen's come.
    if (overlay && overlay->active()) {
        fps = std::max(fps, 30);
    }

    const AVCodec* vp9 = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!vp9) {
        throw mediaError(
            QCoreApplication::translate("WebmExport", "The VP9 encoder is not available."));
    }
    CodecContextPtr encoder(avcodec_alloc_context3(vp9));
    if (!encoder) {
        throw mediaError(
            QCoreApplication::translate("WebmExport", "Could not open the video encoder"),
            AVERROR(ENOMEM));
    }
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = kMilliseconds;
    encoder->framerate = AVRational{fps, 1};
    encoder->bit_rate = webmBitRate(width, height, fps);
    encoder->gop_size = 10 * fps;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    encoder->thread_count = settings.threads > 0 ? settings.threads : std::min(usableCores(), 16);
    Dictionary options;
    options.set("deadline", "good");
    options.set("cpu-used", std::to_string(settings.speed).c_str());
    options.set("crf", std::to_string(settings.quality).c_str());
    options.set("row-mt", "1");
    options.set("tile-columns", std::to_string(tileColumns(width)).c_str());
    options.set("frame-parallel", "0");
    int ret = avcodec_open2(encoder.get(), vp9, options.address());
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("WebmExport", "Could not open the video encoder"), ret);
    }

    const MediaTime start(span.start * base.num, base.den);
    const MediaTime length(span.length() * base.num, base.den);
    std::unique_ptr<OpusTrack> sound;
    const int soundTrack = OpusTrack::defaultTrack(decoder.format());
    if (soundTrack >= 0) {
        sound =
            std::make_unique<OpusTrack>(source, soundTrack, start, length, settings.soundBitRate);
    }
    MovieMuxer muxer(destination, IndexFirst{0, "webm"});
    struct Abandon {
        MovieMuxer& muxer;
        bool done = false;
        ~Abandon() {
            if (!done) {
                muxer.abandon();
            }
        }
    } abandon{muxer};
    const int video = muxer.addStream(encoder.get(), kMilliseconds, QString());
    if (sound) {
        sound->addStream(muxer);
    }
    muxer.start();

    PacketPtr packet = makePacket();
    FramePtr picture = makeFrame();
    if (!packet || !picture) {
        throw mediaError(QCoreApplication::translate("WebmExport", "Could not write the movie"),
                         AVERROR(ENOMEM));
    }
    const int64_t endMs = av_rescale_q(span.length(), base, kMilliseconds);
    auto drain = [&] {
        for (;;) {
            ret = avcodec_receive_packet(encoder.get(), packet.get());
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                return;
            }
            if (ret < 0) {
                throw mediaError(
                    QCoreApplication::translate("WebmExport", "Could not encode the movie"), ret);
            }
            if (sound) {
                sound->writeUntil(double(packet->pts) / 1000 + kSoundAhead);
            }
            if (!muxer.write(video, packet.get(), kMilliseconds)) {
                throw muxer.error().value_or(mediaError(
                    QCoreApplication::translate("WebmExport", "Could not write the movie")));
            }
            av_packet_unref(packet.get());
        }
    };
    auto encode = [&](AVFrame* frame, int64_t pts) {
        frame->pts = pts;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        ret = avcodec_send_frame(encoder.get(), frame);
        if (ret < 0) {
            throw mediaError(
                QCoreApplication::translate("WebmExport", "Could not encode the movie"), ret);
        }
        drain();
        if (progress) {
            progress(std::clamp(double(pts) / double(std::max<int64_t>(1, endMs)), 0.0, 0.99));
        }
    };
    // Drawn on: a picture at each slot where the movie's picture or the
    // drawing changes, drawn at its slot's time.
    if (overlay && overlay->active()) {
        SlotPictures grid(decoder, span, fps);
        double before = -1;
        for (int64_t slot = 0; slot < grid.count(); ++slot) {
            if (stop.stop_requested()) {
                throw cancelled();
            }
            const AVFrame* shown = grid.at(slot);
            if (!shown) {
                break;
            }
            const double seconds = double(span.start + grid.slotTime(slot)) * av_q2d(base);
            const int64_t pts = av_rescale_q(grid.slotTime(slot), base, kMilliseconds);
            if (pts >= endMs) {
                break;
            }
            if (slot > 0 && !grid.fresh() && !overlay->moving(before, seconds)) {
                before = seconds;
                continue;
            }
            before = seconds;
            FramePtr drawn = overlay->draw(*shown, seconds);
            encode(drawn.get(), pts);
        }
    } else {
        decoder.seek(pictures[span.first].time);
        size_t next = span.first;
        int64_t lastPts = -1;
        while (next < span.last && decoder.next(picture.get())) {
            if (stop.stop_requested()) {
                throw cancelled();
            }
            const int64_t t = picture->best_effort_timestamp;
            while (next < span.last && pictures[next].time < t) {
                ++next;
            }
            if (next >= span.last || pictures[next].time != t) {
                av_frame_unref(picture.get());
                continue;
            }
            int64_t pts = av_rescale_q(std::max<int64_t>(0, t - span.start), base, kMilliseconds);
            pts = std::max(pts, lastPts + 1);
            if (pts >= endMs) {
                av_frame_unref(picture.get());
                break;
            }
            lastPts = pts;
            encode(picture.get(), pts);
            av_frame_unref(picture.get());
            ++next;
        }
    }
    avcodec_send_frame(encoder.get(), nullptr);
    drain();
    if (sound) {
        sound->finish();
    }
    if (stop.stop_requested()) {
        throw cancelled();
    }
    muxer.finish();
    abandon.done = true;
    if (progress) {
        progress(1.0);
    }
}

} // namespace quillet::ffmpeg
