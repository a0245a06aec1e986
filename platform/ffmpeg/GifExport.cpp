#include "GifExport.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieMuxer.h"
#include "TrimSpan.h"
#include "VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace quillet::ffmpeg {

namespace {

// GIF delays count in hundredths of a second.
constexpr AVRational kCentiseconds{1, 100};

Error cancelled() {
    return Error(QStringLiteral("FFmpeg"), AVERROR(ECANCELED),
                 QStringLiteral("The export was cancelled."));
}

Error failed(int ret) {
    return mediaError(QStringLiteral("Could not make the GIF"), ret);
}

struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;

// One palette's run of pictures: scaled, its palette made from all of them,
// then each mapped onto it with dithering, only where it changed.
class PaletteRun {
public:
    PaletteRun(const AVFrame& like, AVRational timeBase, QSize size, const GifSettings& settings) {
        m_graph.reset(avfilter_graph_alloc());
        if (!m_graph) {
            throw failed(AVERROR(ENOMEM));
        }
        const std::string source = "video_size=" + std::to_string(like.width) + "x" +
                                   std::to_string(like.height) +
                                   ":pix_fmt=" + std::to_string(like.format) +
                                   ":time_base=" + std::to_string(timeBase.num) + "/" +
                                   std::to_string(timeBase.den) + ":pixel_aspect=1/1";
        int ret = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                               source.c_str(), nullptr, m_graph.get());
        if (ret >= 0) {
            ret = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                               nullptr, nullptr, m_graph.get());
        }
        if (ret < 0) {
            throw failed(ret);
        }
        const std::string chain = "scale=" + std::to_string(size.width()) + ":" +
                                  std::to_string(size.height()) +
                                  ":flags=bicubic:in_color_matrix=bt709:in_range=tv,split[a][b];"
                                  // Counting only what changes (stats_mode=diff) leaves the last
                                  // pictures out of the palette in FFmpeg 5.1.
                                  "[a]palettegen=stats_mode=full[p];"
                                  "[b][p]paletteuse=dither=" +
                                  std::string(settings.dither) + ":diff_mode=rectangle";
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) {
            avfilter_inout_free(&outputs);
            avfilter_inout_free(&inputs);
            throw failed(AVERROR(ENOMEM));
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        ret = avfilter_graph_parse_ptr(m_graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        if (ret >= 0) {
            ret = avfilter_graph_config(m_graph.get(), nullptr);
        }
        if (ret < 0) {
            throw failed(ret);
        }
    }

    void add(AVFrame* picture) {
        const int ret = av_buffersrc_add_frame_flags(m_source, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (ret < 0) {
            throw failed(ret);
        }
        ++m_pictures;
    }
    int64_t pictures() const { return m_pictures; }

    // Ends the run; `take` gets each mapped picture in order.
    template <typename Take>
    void finish(Take&& take) {
        int ret = av_buffersrc_add_frame_flags(m_source, nullptr, 0);
        if (ret < 0) {
            throw failed(ret);
        }
        FramePtr out = makeFrame();
        if (!out) {
            throw failed(AVERROR(ENOMEM));
        }
        for (;;) {
            ret = av_buffersink_get_frame(m_sink, out.get());
            if (ret == AVERROR_EOF || ret == AVERROR(EAGAIN)) {
                return;
            }
            if (ret < 0) {
                throw failed(ret);
            }
            take(out.get());
            av_frame_unref(out.get());
        }
    }

private:
    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    int64_t m_pictures = 0;
};

// Whether two PAL8 pictures look the same.
bool samePicture(const AVFrame& a, const AVFrame& b) {
    if (a.width != b.width || a.height != b.height ||
        std::memcmp(a.data[1], b.data[1], 256 * 4) != 0) {
        return false;
    }
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.data[0] + ptrdiff_t(y) * a.linesize[0],
                        b.data[0] + ptrdiff_t(y) * b.linesize[0], size_t(a.width)) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

QSize gifSize(QSize movie, int width) {
    const int w = std::max(2, (width > 0 ? std::min(width, movie.width()) : movie.width()) & ~1);
    const int h =
        movie.width() > 0
            ? std::max(2, int(std::lround(double(movie.height()) * w / movie.width())) & ~1)
            : 2;
    return QSize(w, h);
}

void writeGif(const QString& source, const std::optional<MediaTimeRange>& trim, int fps, int width,
              const QString& destination, const GifSettings& settings,
              const FinishedMovie::Progress& progress, std::stop_token stop) {
    if (fps <= 0 || fps > 100) {
        throw mediaError(QStringLiteral("A GIF cannot have that frame rate."));
    }
    VideoDecoder decoder(source);
    const AVStream* st = decoder.stream();
    const AVRational base = st->time_base;
    const TrimSpan span = trimSpan(decoder.pictures(), base, trim, trackEnd(decoder));
    const auto& pictures = decoder.pictures();
    const QSize size = gifSize(QSize(st->codecpar->width, st->codecpar->height), width);
    const AVRational slotBase{1, fps};
    // Slots of the GIF's time line: slot k shows at k / fps seconds.
    const int64_t slotCount =
        std::max<int64_t>(1, av_rescale_q_rnd(span.length(), base, slotBase, AV_ROUND_UP));
    auto slotAt = [&](int64_t ticks) { // first slot at or after `ticks` from the start
        return av_rescale_q_rnd(ticks, base, slotBase, AV_ROUND_UP);
    };
    auto centiseconds = [&](int64_t slot) { return (slot * 100 + fps / 2) / fps; };
    // The last frame lasts until the part's end.
    const int64_t endCentiseconds =
        av_rescale_q_rnd(span.length(), base, kCentiseconds, AV_ROUND_NEAR_INF);

    const AVCodec* gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!gif) {
        throw mediaError(QStringLiteral("The GIF encoder is not available."));
    }
    CodecContextPtr encoder(avcodec_alloc_context3(gif));
    if (!encoder) {
        throw failed(AVERROR(ENOMEM));
    }
    encoder->width = size.width();
    encoder->height = size.height();
    encoder->pix_fmt = AV_PIX_FMT_PAL8;
    encoder->time_base = kCentiseconds;
    encoder->framerate = AVRational{fps, 1};
    int ret = avcodec_open2(encoder.get(), gif, nullptr);
    if (ret < 0) {
        throw failed(ret);
    }
    MovieMuxer muxer(destination, IndexFirst{0, "gif", {{"loop", "0"}}});
    struct Abandon {
        MovieMuxer& muxer;
        bool done = false;
        ~Abandon() {
            if (!done) {
                muxer.abandon();
            }
        }
    } abandon{muxer};
    const int stream = muxer.addStream(encoder.get(), kCentiseconds, QString());
    muxer.start();

    PacketPtr packet = makePacket();
    FramePtr picture = makeFrame();
    FramePtr previous = makeFrame();
    if (!packet || !picture || !previous) {
        throw failed(AVERROR(ENOMEM));
    }
    bool havePrevious = false;
    int64_t lastSlot = -1;
    auto drain = [&] {
        for (;;) {
            ret = avcodec_receive_packet(encoder.get(), packet.get());
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                return;
            }
            if (ret < 0) {
                throw failed(ret);
            }
            if (!muxer.write(stream, packet.get(), kCentiseconds)) {
                throw muxer.error().value_or(failed(AVERROR(EIO)));
            }
            av_packet_unref(packet.get());
        }
    };
    // A mapped picture goes out unless it looks like the one before: then
    // the one before simply lasts longer.
    auto take = [&](AVFrame* mapped) {
        if (havePrevious && samePicture(*mapped, *previous)) {
            return;
        }
        const int64_t slot = mapped->pts;
        av_frame_unref(previous.get());
        if (av_frame_ref(previous.get(), mapped) < 0) {
            throw failed(AVERROR(ENOMEM));
        }
        havePrevious = true;
        mapped->pts = centiseconds(slot);
        lastSlot = slot;
        ret = avcodec_send_frame(encoder.get(), mapped);
        if (ret < 0) {
            throw failed(ret);
        }
        drain();
    };

    std::unique_ptr<PaletteRun> run;
    int64_t runLimit = 0;
    decoder.seek(pictures[span.first].time);
    size_t next = span.first;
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
        // The slotCount this picture is shown in: from the first at or after it
        // appears to the first at or after the next one does.
        const int64_t from = next == span.first ? 0 : slotAt(t - span.start);
        const int64_t until =
            next + 1 < span.last ? slotAt(pictures[next + 1].time - span.start) : slotCount;
        ++next;
        if (until <= from || from >= slotCount) {
            av_frame_unref(picture.get());
            continue;
        }
        if (!run) {
            run = std::make_unique<PaletteRun>(*picture, slotBase, size, settings);
            runLimit = std::max<int64_t>(8, settings.paletteBytes /
                                                (int64_t(size.width()) * size.height() * 4));
        }
        picture->pts = from;
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        run->add(picture.get());
        av_frame_unref(picture.get());
        if (run->pictures() >= runLimit) {
            run->finish(take);
            run.reset();
        }
        if (progress) {
            progress(std::clamp(double(from) / double(slotCount), 0.0, 0.99));
        }
    }
    if (run) {
        run->finish(take);
        run.reset();
    }
    avcodec_send_frame(encoder.get(), nullptr);
    drain();
    if (stop.stop_requested()) {
        throw cancelled();
    }
    if (lastSlot >= 0) {
        muxer.setMuxerOption(
            "final_delay",
            std::to_string(std::max<int64_t>(1, endCentiseconds - centiseconds(lastSlot))).c_str());
    }
    muxer.finish();
    abandon.done = true;
    if (progress) {
        progress(1.0);
    }
}

} // namespace quillet::ffmpeg
