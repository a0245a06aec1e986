#pragma once

#include "MediaClock.h"
#include "MovieMuxer.h"
#include "base/Error.h"
#include "base/MediaTime.h"
#include "capture/MovieFileWriter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quillet::ffmpeg {

// What the writer and its inputs share: the file, the session start, the
// recording's clock and the first failure.
class WriterShared {
public:
    explicit WriterShared(std::unique_ptr<MovieMuxer> muxer)
        : m_muxer(std::move(muxer)) {}

    MovieMuxer& muxer() { return *m_muxer; }
    MediaClock& clock() { return m_clock; }

    // A file that can no longer be written fails the writer, even while no
    // encoder is writing to notice.
    MovieWriterStatus status() const {
        auto status = m_status.load();
        if (status == MovieWriterStatus::writing && m_muxer->failed()) {
            return MovieWriterStatus::failed;
        }
        return status;
    }
    void setStatus(MovieWriterStatus status) { m_status = status; }
    bool writing() const { return status() == MovieWriterStatus::writing; }

    void startSession(MediaTime start) {
        std::lock_guard lock(m_mutex);
        m_sessionStart = start;
    }
    std::optional<MediaTime> sessionStart() const {
        std::lock_guard lock(m_mutex);
        return m_sessionStart;
    }
    void endSession(MediaTime end) {
        std::lock_guard lock(m_mutex);
        m_sessionEnd = end;
    }
    std::optional<MediaTime> sessionEnd() const {
        std::lock_guard lock(m_mutex);
        return m_sessionEnd;
    }

    // The first failure wins; the writer is failed from then on.
    void fail(const Error& error) {
        std::lock_guard lock(m_mutex);
        if (!m_error) {
            m_error = error;
        }
        m_status = MovieWriterStatus::failed;
    }
    std::optional<Error> error() const {
        std::lock_guard lock(m_mutex);
        if (m_error) {
            return m_error;
        }
        return m_muxer->error();
    }

private:
    std::unique_ptr<MovieMuxer> m_muxer;
    MediaClock m_clock;
    std::atomic<MovieWriterStatus> m_status{MovieWriterStatus::unknown};
    mutable std::mutex m_mutex;
    std::optional<MediaTime> m_sessionStart;
    std::optional<MediaTime> m_sessionEnd;
    std::optional<Error> m_error;
};

} // namespace quillet::ffmpeg
