#pragma once

#include "platform/ffmpeg/FFmpegHandles.h"

#include <QString>
#include <functional>

struct AVFrame;

namespace quillet::test {

// Reading back what a recording wrote, for tests and benchmarks: every
// failure throws std::runtime_error naming the file. Any thread.

// The movie at `path`, opened with its streams' details read.
ffmpeg::InputFormatPtr openMovie(const QString& path);

// The index of the movie's main video stream.
int videoStreamOf(AVFormatContext& movie, const QString& path);

struct DecodeOptions {
    // A packet the decoder refuses throws; otherwise decoding goes on, as a
    // player would.
    bool strict = false;
    // Decoder threads, 0 for as many as the cores. One by default, which
    // the thread sanitizer can follow.
    int threads = 1;
};

// Decodes every packet of stream `index`, calling `take` with each picture
// or block of samples in decoding order.
void decodeStream(AVFormatContext& movie, int index,
                  const std::function<void(const AVFrame&)>& take, DecodeOptions options = {});

} // namespace quillet::test
