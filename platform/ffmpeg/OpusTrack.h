#pragma once

#include "FFmpegHandles.h"
#include "MovieInput.h"
#include "MovieMuxer.h"
#include "base/MediaTime.h"

#include <QString>
#include <cstdint>

namespace quillet::ffmpeg {

// One sound track of a movie, decoded and encoded again as Opus (48 kHz
// stereo) for a WebM: the samples from `start` for `length`, the first one
// at 0. Reads the movie through its own MovieInput. Used by one export
// thread; blocking.
class OpusTrack {
public:
    // `track` is the movie's stream index. Throws Error.
    OpusTrack(const QString& path, int track, MediaTime start, MediaTime length, int bitRate);
    ~OpusTrack();

    // Before the muxer starts.
    void addStream(MovieMuxer& muxer);
    // Encodes and writes what plays before `until` (everything, at the end).
    // Throws Error.
    void writeUntil(double until);
    void finish();

    // The default sound track of a movie (the mix, when it has several), or
    // -1 without sound.
    static int defaultTrack(AVFormatContext* format);

private:
    bool decodeMore();
    void encodeFrames(bool flush);
    void writePackets();

    MovieInput m_input;
    int m_track;
    AVRational m_sourceBase{1, 1};
    int64_t m_startSample = 0;
    int64_t m_lengthSamples = 0;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    SwrPtr m_resampler;
    AudioFifoPtr m_fifo;
    FramePtr m_decoded;
    FramePtr m_frame;
    PacketPtr m_packet;
    MovieMuxer* m_muxer = nullptr;
    int m_stream = -1;
    // Samples of the kept span taken into the FIFO, and encoded.
    int64_t m_taken = 0;
    int64_t m_encoded = 0;
    // The position of the next resampled sample on the source's time line,
    // known from the first decoded frame on.
    bool m_positioned = false;
    int64_t m_position = 0;
    bool m_sourceEnded = false;
    bool m_flushed = false;
};

} // namespace quillet::ffmpeg
