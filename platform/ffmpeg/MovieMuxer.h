#pragma once

#include "FFmpegHandles.h"
#include "base/Error.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillet::ffmpeg {

// A movie written in one go as it will stay: an ordinary MPEG-4 whose index,
// with room reserved up front for this many samples, is filled in by
// finish(), so players start it without reading it all. Another container
// ("webm", "gif") is written straight out the same way, as its muxer lays
// it out.
struct IndexFirst {
    int64_t packets = 0;
    const char* container = "mp4";
    // Options of the container's muxer, "key=value" apart from the index.
    std::vector<std::pair<std::string, std::string>> muxerOptions = {};
};

// The MPEG-4 (or QuickTime) file while it is being recorded: fragmented,
// with an empty index up front and a fragment cut and synced to disk twice a
// second, so a killed process or a lost machine leaves a file that plays up
// to its last second. Or, made with IndexFirst, a finished movie written
// straight out. Encoder threads write packets concurrently.
class MovieMuxer {
public:
    // Creates the file; `container` is the libavformat muxer ("mp4" or
    // "mov"). Throws Error.
    explicit MovieMuxer(const QString& path, bool fragmentEveryFrame = false,
                        const char* container = "mp4");
    MovieMuxer(const QString& path, IndexFirst layout);
    ~MovieMuxer();
    MovieMuxer(const MovieMuxer&) = delete;
    MovieMuxer& operator=(const MovieMuxer&) = delete;

    // Before start(): a track for the encoder's stream. Returns its index.
    int addStream(const AVCodecContext* codec, AVRational timeBase, const QString& title);
    // The same for packets that arrive already compressed (stored as they
    // are).
    int addStream(const AVCodecParameters* parameters, AVRational frameRate, AVRational timeBase,
                  const QString& title);
    // Before start(): a track for packets copied from another movie's
    // track, with its names and disposition.
    int addStream(const AVStream* source);
    // Writes the file header and starts cutting fragments. Throws Error.
    void start();

    // Takes the packet (timestamps in `timeBase`). False once writing failed;
    // error() says why.
    bool write(int stream, AVPacket* packet, AVRational timeBase);
    // Sets an option of the container's muxer that it reads at the end (a
    // GIF's last delay, known only then).
    void setMuxerOption(const char* key, const char* value);
    // Cuts the last fragment, writes the trailer and closes the file. Throws.
    void finish();
    // Stops cutting fragments and closes what was written as it is.
    void abandon();

    std::optional<Error> error() const;
    // The same question without waiting for a write in progress.
    bool failed() const { return m_failed.load(); }
    int64_t packetCount(int stream) const;
    // Seconds of the stream written so far (its latest decode time).
    double writtenSeconds(int stream) const;
    const QString& path() const { return m_path; }

    // Bytes of index an ordinary MPEG-4 needs at most for that many samples.
    static int64_t indexRoom(int64_t packets, int tracks);

private:
    struct Track {
        int64_t packets = 0;
        int64_t lastDts = INT64_MIN;
    };

    void runFragmentClock();
    void cutFragmentLocked();
    void failLocked(const Error& error);
    void stopClock();
    void closeFile();

    static int writeToFile(void* opaque, uint8_t* buffer, int size);
    static int64_t seekInFile(void* opaque, int64_t offset, int whence);

    void create();

    QString m_path;
    bool m_fragmentEveryFrame = false;
    std::optional<IndexFirst> m_indexFirst;
    const char* m_container = "mp4";
    int m_fd = -1;
    CustomIoPtr m_io;
    OutputFormatPtr m_format;
    std::vector<Track> m_tracks;

    mutable std::mutex m_mutex;
    std::optional<Error> m_error;
    bool m_started = false;
    bool m_closed = false;
    // Where the last fragment written whole ends.
    int64_t m_wholeSize = 0;
    std::atomic<int64_t> m_unsynced{0};
    std::atomic<bool> m_failed{false};

    std::mutex m_clockMutex;
    std::condition_variable m_clockWake;
    bool m_clockStopping = false;
    std::thread m_clock;
};

} // namespace quillet::ffmpeg
