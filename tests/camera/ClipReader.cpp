/*
 * Decodes a camera clip into its container facts and one entry per picture, each with its time in
 * seconds and the frame number read back from the pixels.
 */
#include "ClipReader.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/v4l2/SyntheticCamera.h"
#include "support/MovieDecoding.h"

namespace quillet::test {

Clip readClip(const QString& path) {
    ffmpeg::InputFormatPtr in = openMovie(path);
    const int index = videoStreamOf(*in, path);
    const AVStream* stream = in->streams[index];
    Clip clip;
    clip.container = in->iformat->name;
    clip.codec = avcodec_get_name(stream->codecpar->codec_id);
    clip.width = stream->codecpar->width;
    clip.height = stream->codecpar->height;
    // The container counts in units of AV_TIME_BASE, so 2500000 is 2.5 seconds; a length that is
    // unknown or not positive becomes 0.
    clip.duration = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
    decodeStream(*in, index,
                 [&](const AVFrame& frame) {
                     ClipFrame f;
                     // Timestamps count ticks of the stream's time base: 45000 ticks of 1/90000
                     // are 0.5 seconds.
                     f.time = double(frame.best_effort_timestamp) * av_q2d(stream->time_base);
                     const QSize size(frame.width, frame.height);
                     f.counter = v4l2::readSyntheticCounter(size, [&](int x, int y) {
                         // Luma of YUV pictures, or the first byte of packed ones.
                         return int(
                             frame.data[0][y * frame.linesize[0] +
                                           x * (frame.format == AV_PIX_FMT_YUYV422 ? 2 : 1)]);
                     });
                     clip.frames.push_back(f);
                 },
                 {.strict = true});
    return clip;
}

} // namespace quillet::test
