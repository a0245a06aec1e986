#include "H264Encoder.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <sched.h>
#include <string>

namespace quillet::ffmpeg {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
}

int h264Threads(int requested, int most) {
    if (requested > 0) {
        return requested;
    }
    // x264's own choice is 1.5 threads per core.
    return std::clamp(usableCores() * 3 / 2, 1, most);
}

CodecContextPtr openH264Encoder(int width, int height, const VideoSettings& settings,
                                const FFmpegWriterOptions& options, int threads, int level) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) {
        throw mediaError(
            QCoreApplication::translate("H264Encoder", "The H.264 encoder is not available."));
    }
    CodecContextPtr c(avcodec_alloc_context3(x264));
    if (!c) {
        throw mediaError(
            QCoreApplication::translate("H264Encoder", "Could not open the video encoder"),
            AVERROR(ENOMEM));
    }
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 90000};
    c->framerate = AVRational{settings.expectedFrameRate, 1};
    c->bit_rate = settings.averageBitRate;
    c->gop_size = settings.maxKeyFrameInterval;
    // B-frames bought nothing on screen content in our measurements and cost
    // time; without them packets come out in capture order.
    c->max_b_frames = 0;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->sample_aspect_ratio = AVRational{1, 1};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = threads;
    c->thread_type = options.slicedThreads ? FF_THREAD_SLICE : FF_THREAD_FRAME;
    Dictionary opts;
    opts.set("preset", options.preset.c_str());
    if (!options.tune.empty()) {
        opts.set("tune", options.tune.c_str());
    }
    // High profile plays in every current browser and player.
    opts.set("profile", "high");
    if (level > 0) {
        c->level = level;
    }
    const int ret = avcodec_open2(c.get(), x264, opts.address());
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("H264Encoder", "Could not open the video encoder"), ret);
    }
    return c;
}

} // namespace quillet::ffmpeg
