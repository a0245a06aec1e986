#pragma once

#include "FFmpegHandles.h"
#include "MovieInput.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quillet::ffmpeg {

// One picture of a movie's video track as its index lists it.
struct IndexedPicture {
    // Presentation time, in the track's time base.
    int64_t time = 0;
    int size = 0;
    bool key = false;
};

// The main video track of one of Quillet's own movies (opened as MovieInput
// opens them), decoded picture by picture in presentation order, with the
// decoder's own threads. The other tracks are not read. One thread at a
// time; blocking.
class VideoDecoder {
public:
    // Throws Error when the movie cannot be read or has no picture.
    explicit VideoDecoder(const QString& path, int threads = 0);

    AVFormatContext* format() const { return m_input.get(); }
    const AVStream* stream() const { return m_input->streams[m_stream]; }
    int streamIndex() const { return m_stream; }
    AVRational timeBase() const { return stream()->time_base; }
    // Every picture of the track in presentation order, from the file's index.
    const std::vector<IndexedPicture>& pictures() const { return m_pictures; }
    // Whether pictures are stored out of their presentation order.
    bool reorders() const;

    // Decoding goes on from the key picture at or before `time` (track time
    // base). Throws Error.
    void seek(int64_t time);
    // The next picture, its time in best_effort_timestamp; false after the
    // last. Throws Error on a read or decode failure.
    bool next(AVFrame* picture);

private:
    MovieInput m_input;
    int m_stream = -1;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    bool m_drained = false;
    std::vector<IndexedPicture> m_pictures;
};

} // namespace quillet::ffmpeg
