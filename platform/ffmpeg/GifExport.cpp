#include "GifExport.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "InputOverlayRenderer.h"
#include "MovieMuxer.h"
#include "TrimSpan.h"
#include "VideoDecoder.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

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
                 QCoreApplication::translate("GifExport", "The export was cancelled."));
}

Error failed(int ret) {
    return mediaError(QCoreApplication::translate("GifExport", "Could not make the GIF"), ret);
}

struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;

std::string sourceArguments(int width, int height, int format, AVRational timeBase) {
    return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":pix_fmt=" + std::to_string(format) + ":time_base=" + std::to_string(timeBase.num) +
           "/" + std::to_string(timeBase.den) + ":pixel_aspect=1/1";
}

// A filter graph of buffer sources named "in", "in2"... and one sink "out"
// around `chain` (whose open ends carry those names).
class FilterChain {
public:
    FilterChain(const std::vector<std::string>& sources, const std::string& chain) {
        m_graph.reset(avfilter_graph_alloc());
        if (!m_graph) {
            throw failed(AVERROR(ENOMEM));
        }
        // One thread: the picture pipeline is a sequence anyway.
        m_graph->nb_threads = 1;
        AVFilterInOut* outputs = nullptr;
        int ret = 0;
        for (size_t i = 0; i < sources.size() && ret >= 0; ++i) {
            const std::string name = i == 0 ? "in" : "in" + std::to_string(i + 1);
            AVFilterContext* source = nullptr;
            ret =
                avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name.c_str(),
                                             sources[i].c_str(), nullptr, m_graph.get());
            if (ret < 0) {
                break;
            }
            m_sources.push_back(source);
            AVFilterInOut* out = avfilter_inout_alloc();
            if (!out) {
                ret = AVERROR(ENOMEM);
                break;
            }
            out->name = av_strdup(name.c_str());
            out->filter_ctx = source;
            out->pad_idx = 0;
            out->next = outputs;
            outputs = out;
        }
        if (ret >= 0) {
            ret = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                               nullptr, nullptr, m_graph.get());
        }
        AVFilterInOut* inputs = ret >= 0 ? avfilter_inout_alloc() : nullptr;
        if (ret >= 0 && !inputs) {
            ret = AVERROR(ENOMEM);
        }
        if (ret >= 0) {
            inputs->name = av_strdup("out");
            inputs->filter_ctx = m_sink;
            inputs->pad_idx = 0;
            inputs->next = nullptr;
            ret =
                avfilter_graph_parse_ptr(m_graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
        }
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        if (ret >= 0) {
            ret = avfilter_graph_config(m_graph.get(), nullptr);
        }
        if (ret < 0) {
            throw failed(ret);
        }
    }

    // Null ends that source.
    void add(AVFrame* frame, size_t source = 0) {
        const int ret =
            av_buffersrc_add_frame_flags(m_sources.at(source), frame, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (ret < 0) {
            throw failed(ret);
        }
    }
    // The next frame out; false when none is ready (or none will come).
    bool take(AVFrame* frame) {
        const int ret = av_buffersink_get_frame(m_sink, frame);
        if (ret == AVERROR_EOF || ret == AVERROR(EAGAIN)) {
            return false;
        }
        if (ret < 0) {
            throw failed(ret);
        }
        return true;
    }

private:
    FilterGraphPtr m_graph;
    std::vector<AVFilterContext*> m_sources;
    AVFilterContext* m_sink = nullptr;
};

// The GIF's pictures on their way to its palette: each scaled once as it
// comes and counted once per slot it is shown in (as the GIF shows it) by
// palettegen.
class Palette {
public:
    Palette(const AVFrame& like, AVRational timeBase, QSize size)
        : m_timeBase(timeBase)
        , m_size(size)
        , m_scale({sourceArguments(like.width, like.height, like.format, timeBase)},
                  "[in]scale=" + std::to_string(size.width()) + ":" +
                      std::to_string(size.height()) +
                      ":flags=lanczos:in_color_matrix=bt709:in_range=tv,format=bgra[out]")
        , m_counts({sourceArguments(size.width(), size.height(), AV_PIX_FMT_BGRA, timeBase)},
                   "[in]palettegen=stats_mode=full[out]") {}

    // The picture scaled to the GIF's size (its slot in pts).
    FramePtr scaled(AVFrame* picture) {
        m_scale.add(picture);
        FramePtr out = makeFrame();
        if (!out) {
            throw failed(AVERROR(ENOMEM));
        }
        if (!m_scale.take(out.get())) {
            throw failed(AVERROR_BUG);
        }
        return out;
    }

    // A scaled picture shown from slot pts to `until`.
    void count(AVFrame* scaled, int64_t until) {
        const int64_t from = scaled->pts;
        for (int64_t slot = from; slot < std::max(until, from + 1); ++slot) {
            scaled->pts = slot;
            m_counts.add(scaled);
        }
        scaled->pts = from;
    }

    // The palette of everything counted.
    FramePtr finish() {
        m_counts.add(nullptr);
        FramePtr palette = makeFrame();
        if (!palette) {
            throw failed(AVERROR(ENOMEM));
        }
        if (!m_counts.take(palette.get())) {
            throw failed(AVERROR_BUG);
        }
        return palette;
    }

    AVRational timeBase() const { return m_timeBase; }
    QSize size() const { return m_size; }

private:
    AVRational m_timeBase;
    QSize m_size;
    FilterChain m_scale;
    FilterChain m_counts;
};

// Scaled pictures mapped onto one palette with dithering, only where they
// changed.
class PaletteMapping {
public:
    PaletteMapping(const Palette& palette, AVFrame* colours, const std::string& dither)
        : m_use({sourceArguments(palette.size().width(), palette.size().height(), AV_PIX_FMT_BGRA,
                                 palette.timeBase()),
                 sourceArguments(colours->width, colours->height, colours->format,
                                 palette.timeBase())},
                "[in][in2]paletteuse=dither=" + dither + ":diff_mode=rectangle[out]") {
        colours->pts = 0;
        m_use.add(colours, 1);
        m_use.add(nullptr, 1);
        m_out = makeFrame();
        if (!m_out) {
            throw failed(AVERROR(ENOMEM));
        }
    }

    // Null at the end; `take` gets each mapped picture in order.
    template <typename Take>
    void map(AVFrame* scaled, Take&& take) {
        m_use.add(scaled);
        while (m_use.take(m_out.get())) {
            take(m_out.get());
            av_frame_unref(m_out.get());
        }
    }

private:
    FilterChain m_use;
    FramePtr m_out;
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
              const FinishedMovie::Progress& progress, std::stop_token stop,
              InputOverlayRenderer* overlay) {
    if (fps <= 0 || fps > 100) {
        throw mediaError(
            QCoreApplication::translate("GifExport", "A GIF cannot have that frame rate."));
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
        throw mediaError(
            QCoreApplication::translate("GifExport", "The GIF encoder is not available."));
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

    const bool drawn = overlay && overlay->active();
    // Every picture the GIF shows, each with its slots [from, until), in
    // order, decoded from the in-point on.
    auto walk = [&](const auto& shown) {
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
            // From the first slot at or after it appears to the first at or
            // after the next one does.
            const int64_t from = next == span.first ? 0 : slotAt(t - span.start);
            const int64_t until =
                next + 1 < span.last ? slotAt(pictures[next + 1].time - span.start) : slotCount;
            ++next;
            if (until > from && from < slotCount && drawn) {
                // Drawn on: a frame from each slot where the drawing changes.
                const int64_t last = std::min(until, slotCount);
                auto secondsOf = [&](int64_t slot) {
                    return double(span.start) * av_q2d(base) + double(slot) / fps;
                };
                std::vector<int64_t> starts{from};
                for (int64_t slot = from + 1; slot < last; ++slot) {
                    if (overlay->moving(secondsOf(slot - 1), secondsOf(slot))) {
                        starts.push_back(slot);
                    }
                }
                for (size_t k = 0; k < starts.size(); ++k) {
                    FramePtr frame = overlay->draw(*picture, secondsOf(starts[k]));
                    frame->pts = starts[k];
                    frame->pict_type = AV_PICTURE_TYPE_NONE;
                    shown(frame.get(), k + 1 < starts.size() ? starts[k + 1] : until);
                }
            } else if (until > from && from < slotCount) {
                picture->pts = from;
                picture->pict_type = AV_PICTURE_TYPE_NONE;
                shown(picture.get(), until);
            }
            av_frame_unref(picture.get());
        }
    };
    // How many pictures the GIF shows, from the index: whether they fit in
    // memory for one pass.
    int64_t shownPictures = 0;
    for (size_t i = span.first; i < span.last; ++i) {
        const int64_t from = i == span.first ? 0 : slotAt(pictures[i].time - span.start);
        const int64_t until =
            i + 1 < span.last ? slotAt(pictures[i + 1].time - span.start) : slotCount;
        // Drawn on, a picture may be shown in several frames: as many as
        // its slots at most.
        if (until > from && from < slotCount) {
            shownPictures += drawn ? std::min(until, slotCount) - from : 1;
        }
    }
    int64_t memory = settings.paletteBytes;
    if (memory <= 0) {
        const int64_t physical = int64_t(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
        memory = std::clamp<int64_t>(physical / 8, 256ll << 20, 1ll << 30);
    }
    const int64_t fitting = memory / (int64_t(size.width()) * size.height() * 4);
    const bool onePass = shownPictures <= fitting;
    const double passes = onePass ? 1.0 : 2.0;

    std::unique_ptr<Palette> palette;
    std::vector<FramePtr> kept;
    walk([&](AVFrame* p, int64_t until) {
        if (!palette) {
            palette = std::make_unique<Palette>(*p, slotBase, size);
        }
        FramePtr scaled = palette->scaled(p);
        palette->count(scaled.get(), until);
        if (onePass) {
            kept.push_back(std::move(scaled));
        }
        if (progress) {
            progress(std::clamp(double(p->pts) / double(slotCount) / passes, 0.0, 0.99));
        }
    });
    if (!palette) {
        throw mediaError(QCoreApplication::translate(
            "GifExport", "The part to keep holds no picture of the recording."));
    }
    FramePtr colours = palette->finish();
    PaletteMapping mapping(*palette, colours.get(), settings.dither);
    if (onePass) {
        for (FramePtr& scaled : kept) {
            mapping.map(scaled.get(), take);
            scaled.reset();
        }
        kept.clear();
    } else {
        walk([&](AVFrame* p, int64_t) {
            FramePtr scaled = palette->scaled(p);
            mapping.map(scaled.get(), take);
            if (progress) {
                progress(std::clamp(0.5 + double(p->pts) / double(slotCount) / 2, 0.0, 0.99));
            }
        });
    }
    mapping.map(nullptr, take);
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
