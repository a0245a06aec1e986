#pragma once

#include "FFmpegHandles.h"
#include "MovieInput.h"
#include "base/MediaTime.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quillet::ffmpeg {

// The first sound track of a movie (the mix, when there are several)
// decoded to 16-bit stereo at 48 kHz, for playing it. One thread at a time;
// blocking.
class MovieSoundDecoder {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Throws Error when the movie cannot be read or has no sound.
    explicit MovieSoundDecoder(const QString& path);

    // Decoding goes on from `time`: the samples before it are dropped.
    void seek(MediaTime time);
    // The next samples, interleaved, appended to `out`; false after the last.
    // Throws Error.
    bool next(std::vector<int16_t>& out);

private:
    MovieInput m_input;
    int m_stream = -1;
    CodecContextPtr m_decoder;
    SwrPtr m_resampler;
    PacketPtr m_packet;
    FramePtr m_frame;
    // Where a seek asked to start, at 48 kHz: what comes before is dropped.
    int64_t m_skipBefore = 0;
    bool m_drained = false;
};

} // namespace quillet::ffmpeg
