#pragma once

#include "FFmpegHandles.h"

#include <QString>
#include <memory>

namespace quillet::ffmpeg {

// One of Quillet's own movies opened for reading, and nothing else: the file
// itself (a link, a folder or a pipe in its place is refused, see
// PlainFile), read through our own descriptor, demuxed only as MPEG-4 or
// QuickTime, with no way out to another file or protocol (a playlist or a
// reference inside it opens nothing). Readers still check every packet's
// stream index against the streams they know: a demuxer may add streams as
// it reads. Used by one thread at a time; blocking.
class MovieInput {
public:
    // Throws Error naming the file when it cannot be opened as such a movie.
    explicit MovieInput(const QString& path);
    ~MovieInput();
    MovieInput(MovieInput&&) noexcept;
    MovieInput& operator=(MovieInput&&) noexcept;

    AVFormatContext* get() const;
    AVFormatContext* operator->() const { return get(); }
    // Closes the file now.
    void reset();

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};

} // namespace quillet::ffmpeg
