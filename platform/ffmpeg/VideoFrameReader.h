#pragma once

#include "base/Error.h"
#include "base/MediaTime.h"
#include "capture/PixelBuffer.h"

#include <QSize>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quillet::ffmpeg {

// The pictures of one video track of a movie file, decoded ahead on the
// reader's own thread (with the decoder's own threads) and converted to
// BGRA, for a consumer that asks for them in rising time.
//
// frameAt() is for one consumer thread; the reader is made and destroyed on
// that thread too. Destroying it stops the decoding.
class VideoFrameReader {
public:
    // Starts reading track `track` of the movie. With a size to cover,
    // larger pictures come halved (or decoded smaller, where the decoder
    // can) as often as they still cover it.
    VideoFrameReader(const QString& path, int track, QSize cover = {});
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // The picture shown at `time` (the track's own time): the last one that
    // starts at or before it, the first one for earlier times, null when the
    // track has none at all. The same picture is always the same buffer.
    // Waits for the decoder. A time before the pictures still at hand starts
    // reading again from the beginning. Throws what stopped the decoding
    // (the file's read or decode error).
    std::shared_ptr<const PixelBuffer> frameAt(MediaTime time);

private:
    struct Frame {
        MediaTime time;
        std::shared_ptr<const PixelBuffer> pixels;
    };

    void start();
    void stop();
    void decode();
    // Waits for the next decoded picture; false at the track's end.
    bool next(Frame& out);

    QString m_path;
    int m_track;
    QSize m_cover;

    // Shared with the decoding thread.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frame> m_decoded;
    bool m_ended = false;
    bool m_stopping = false;
    std::optional<Error> m_error;
    std::thread m_thread;

    // The consumer's.
    std::optional<Frame> m_current;
    std::optional<Frame> m_upcoming;
    // Pictures just passed, newest last, for a time that steps back a little.
    std::deque<Frame> m_passed;
    MediaTime m_firstTime;
};

} // namespace quillet::ffmpeg
