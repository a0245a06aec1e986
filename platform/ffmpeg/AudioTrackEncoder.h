#pragma once

#include "AudioSink.h"
#include "FFmpegHandles.h"
#include "capture/MovieFileWriter.h"

#include <cstdint>

namespace quillet::ffmpeg {

class MovieMuxer;

// One AAC track: takes a gapless run of planar float audio at the track's
// rate and writes 1024-frame packets to the muxer. The encoder's priming
// frames are counted in the packet times, so every packet time is >= 0 in
// the recording file; finishing takes them off again. Once the encoder has
// settled on a run of silence, later silent frames are not encoded: the
// packet it gave for them is written again.
class AudioTrackEncoder final : public AudioSink {
public:
    // Throws Error when the encoder cannot be opened with these settings.
    explicit AudioTrackEncoder(const AudioSettings& settings);

    const AVCodecContext* codec() const { return m_codec.get(); }
    int channels() const { return m_channels; }
    int priming() const { return m_codec->initial_padding; }
    void attach(MovieMuxer& muxer, int stream);

    void write(const float* const* planes, int frames) override;
    void writeSilence(int64_t frames) override;
    // Encodes what is left and empties the encoder.
    void flush();
    // False once the encoder or the muxer failed.
    bool ok() const { return m_ok; }

private:
    void encodeFrames(bool all);
    void send(AVFrame* frame);
    void writePacket(const AVPacket& packet, int64_t duration);

    CodecContextPtr m_codec;
    AudioFifoPtr m_fifo;
    FramePtr m_frame;
    PacketPtr m_packet;
    MovieMuxer* m_muxer = nullptr;
    int m_stream = -1;
    int m_channels = 0;
    int64_t m_nextPts = 0;
    int64_t m_nextPacketPts = 0;
    // Silent frames in a row the encoder has had, its last packet, and the
    // packet it gives for silence once that is known.
    int m_quietFrames = 0;
    PacketPtr m_previous;
    PacketPtr m_silence;
    bool m_ok = true;
    bool m_flushed = false;
};

} // namespace quillet::ffmpeg
