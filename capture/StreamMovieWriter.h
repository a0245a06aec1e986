#pragma once

#include "CaptureStream.h"
#include "MovieFileWriter.h"
#include "SampleBuffer.h"
#include "StreamOutputType.h"
#include "base/Error.h"
#include "base/MediaTime.h"
#include "base/SerialQueue.h"
#include "base/Task.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

class MovieStreamOutput;

// Turns the samples of one capture stream into one MPEG-4 movie with three
// tracks: the screen, the system audio and the microphone. Media time 0 is
// the first complete screen frame; the movie is finished at the host time of
// the stop and holds its last image until then.
//
// Everything after construction runs on queue(): the stream delivers its
// samples there, finishing runs there, and the three callbacks are called
// there (the receiver moves to its own thread before touching its state).
class StreamMovieWriter : public std::enable_shared_from_this<StreamMovieWriter> {
public:
    using FileWriterFactory = std::function<std::unique_ptr<MovieFileWriter>(const QString&)>;
    using GeometryHandler = std::function<void(StreamMovieWriter*, QRectF)>;
    using StartedHandler = std::function<void(StreamMovieWriter*, double)>;
    using FailedHandler = std::function<void(StreamMovieWriter*, const Error&)>;
    // Screen frames lost so far (the writer could not take them, or the
    // stream had none for their slot) and the slots there have been.
    using DroppedHandler = std::function<void(StreamMovieWriter*, int64_t lost, int64_t total)>;
    using HostClockSource = std::function<double()>;

    // `url` is the movie file, `width` and `height` the stream's pixel size,
    // `fps` its frame rate. Throws Error (the file writer's own, or "Could
    // not configure recording tracks." / "Could not start the recording
    // file."). On return the file is being written; no session has started.
    // `hostClock` reads the host time (tests replace it).
    static std::shared_ptr<StreamMovieWriter> create(const QString& url, int width, int height,
                                                     int fps, GeometryHandler geometry,
                                                     StartedHandler started, FailedHandler failed,
                                                     const FileWriterFactory& makeFileWriter,
                                                     HostClockSource hostClock = {});

    ~StreamMovieWriter();
    StreamMovieWriter(const StreamMovieWriter&) = delete;
    StreamMovieWriter& operator=(const StreamMovieWriter&) = delete;

    // Adds the screen, audio and microphone outputs to the stream, in that
    // order, delivering on queue(). The stream's first refusal is thrown;
    // outputs added before it stay.
    void attach(CaptureStream& stream);

    // Told on queue() when screen frames are lost, at most twice a second of
    // the recording. Set before attach().
    void setDroppedHandler(DroppedHandler dropped) { m_dropped = std::move(dropped); }

    // On queue(): takes or drops one sample. A file writer found failed,
    // also between appends, is reported through `failed` at the next sample.
    void consume(const SampleBuffer& sample, StreamOutputType type);

    // Cuts what the stream delivers from `hostTime` (host seconds) until the
    // resume out of every track alike: the movie has no gap and no frozen
    // stretch, the times after it are earlier by the paused time, and the
    // first frame after it is a keyframe. Nothing is encoded meanwhile. A
    // second pause before a resume, or a resume while not paused, does
    // nothing. Any thread; done on queue().
    void pause(double hostTime);
    void resume(double hostTime);

    // Finishes the movie so that it ends at the media time of `hostTime`
    // (less the paused time before it). Throws the failure that stopped it.
    Task<void> finish(double hostTime);

    SerialQueue& queue() { return *m_queue; }

    // The video bit rate for a stream of that size and rate: width x height x
    // fps / 8, kept between 8 and 40 Mbit/s.
    static int64_t averageBitRate(int width, int height, int fps);

    static Error error(const QString& message);

private:
    struct Finish;
    // A stretch cut out, in host seconds; open while paused.
    struct Cut {
        double start = 0;
        std::optional<double> end;
    };
    bool inCut(double hostTime) const;
    // consume() for a sample that is kept, on the movie's clock.
    void append(const SampleBuffer& sample, StreamOutputType type);
    // The paused time before `hostTime`, in seconds.
    double cutBefore(double hostTime) const;

    StreamMovieWriter(int fps, GeometryHandler geometry, StartedHandler started,
                      FailedHandler failed, HostClockSource hostClock);

    // Keeps the file writer's error (or "A recording frame could not be
    // written.") as the failure and reports it; every later sample is dropped.
    void fail();
    // Counts the slots since the last screen frame, and reports losses.
    void countSlots(const SampleBuffer& sample, bool taken);
    // A job on the queue threw: the pending finish fails with it, or else
    // the recording does.
    void failWith(const Error& failure);
    void beginFinish(double hostTime, const std::shared_ptr<Finish>& finish);
    void finishVideo(MediaTime end, const std::shared_ptr<Finish>& finish, double deadline);
    void fileWriterDone(const std::shared_ptr<Finish>& finish);
    // Cancels the file and fails the caller with the file writer's error, or
    // with `fallback` when it has none.
    void cancelAndFail(const std::shared_ptr<Finish>& finish, const QString& fallback);

    std::shared_ptr<SerialQueue> m_queue;
    std::unique_ptr<MovieFileWriter> m_writer;
    std::shared_ptr<MovieWriterInput> m_video;
    std::shared_ptr<MovieWriterInput> m_audio;
    std::shared_ptr<MovieWriterInput> m_microphone;
    std::optional<MediaTime> m_origin;
    double m_hostOrigin = 0.0;
    std::optional<SampleBuffer> m_lastVideoSample;
    std::vector<Cut> m_cuts;
    // The next frame appended is made a keyframe.
    bool m_keyFrameDue = false;
    MediaTime m_frameDuration;
    bool m_finishing = false;
    // The finish under way, until it is answered.
    std::weak_ptr<Finish> m_finish;
    std::optional<Error> m_failure;
    std::vector<std::shared_ptr<MovieStreamOutput>> m_outputs;
    QRectF m_lastGeometry;
    GeometryHandler m_geometry;
    StartedHandler m_started;
    FailedHandler m_failed;
    HostClockSource m_hostClock;
    DroppedHandler m_dropped;
    // A complete screen frame was not taken: the next one taken cannot say
    // what changed since the one before.
    bool m_videoGap = false;
    // The slot the last screen frame stood for.
    std::optional<MediaTime> m_lastSlot;
    int64_t m_lost = 0;
    int64_t m_slots = 0;
    int64_t m_lostReported = 0;
    double m_reportedAt = -1;
};

} // namespace quillet
