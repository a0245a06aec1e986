#include "CompositionExportSession.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "H264Encoder.h"
#include "MovieMuxer.h"
#include "SoundCopier.h"
#include "TrackPlayer.h"
#include "VideoEncoderInput.h"
#include "WriterShared.h"
#include "base/PlainFile.h"
#include "capture/FrameStatus.h"
#include "capture/StreamMovieWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

using Clock = std::chrono::steady_clock;

// Frames asked of the compositor and not yet answered. The compositor works
// one at a time; a few more let it run on while the next sources are found.
constexpr int kFramesInFlight = 4;
// Sound is copied this far ahead of the picture; the muxer interleaves.
const MediaTime kSoundAhead(1, 1);
constexpr auto kPoll = std::chrono::milliseconds(50);
// x264 frame threads: more than this gain nothing at screen sizes.
constexpr int kMaxEncoderThreads = 16;

Error cancelled() {
    return Error(
        QStringLiteral("FFmpeg"), AVERROR(ECANCELED),
        QCoreApplication::translate("CompositionExportSession", "The export was cancelled."));
}

// Output buffers, each reused once nobody holds it any more: only the pool
// hands them out, so one held by the pool alone stays free until it does.
class BufferPool {
public:
    explicit BufferPool(QSize size)
        : m_size(size) {}

    std::shared_ptr<PixelBuffer> take() {
        std::lock_guard lock(m_mutex);
        // A count of 1 means only this list holds the buffer. Since take() is the only way to get
        // it, the count cannot rise behind the lock; a holder letting go during the scan at worst
        // causes one more buffer. The list only grows.
        for (const auto& buffer : m_buffers) {
            if (buffer.use_count() == 1) {
                return buffer;
            }
        }
        auto buffer = std::make_shared<PixelBuffer>(m_size.width(), m_size.height());
        m_buffers.push_back(buffer);
        return buffer;
    }

private:
    QSize m_size;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<PixelBuffer>> m_buffers;
};

// What the scheduling thread, the requests and the encoder side share.
struct Pipeline {
    Pipeline(QSize size, VideoEncoderInput& video, WriterShared& shared, int videoStream,
             double seconds, const MovieExportSession::Progress& progress, std::stop_token stop)
        : pool(size)
        , video(video)
        , shared(shared)
        , videoStream(videoStream)
        , seconds(seconds)
        , progress(progress)
        , stop(std::move(stop)) {}

    BufferPool pool;
    // The references point to objects that run() keeps; it waits until inFlight is zero before it
    // lets them go.
    VideoEncoderInput& video;
    WriterShared& shared;
    const int videoStream;
    const double seconds;
    const MovieExportSession::Progress& progress;
    const std::stop_token stop;

    std::mutex mutex;
    std::condition_variable_any changed;
    // Requests handed to the compositor and not yet answered. Guarded by the mutex, as is
    // `failure`.
    int inFlight = 0;
    std::optional<Error> failure;

    // The compositor's thread only (and the scheduling thread once every
    // request is answered).
    std::shared_ptr<const PixelBuffer> lastFrame;
    MediaTime lastFrameTime = MediaTime::invalid();
    // Below zero, so that a first fraction of 0.0 is still passed on.
    double reported = -1;

    // Keeps the first error, since later ones are often only its consequences. It wakes nobody: on
    // the compositor's side answered() follows and does so.
    void fail(const Error& error) {
        std::lock_guard lock(mutex);
        if (!failure) {
            failure = error;
        }
    }
    bool failed() {
        std::lock_guard lock(mutex);
        return failure.has_value();
    }
    void answered() {
        {
            // Changed under the mutex so that a waiter cannot check the old count and then miss
            // the notification.
            std::lock_guard lock(mutex);
            --inFlight;
        }
        changed.notify_all();
    }

    // Hands one frame to the encoder, waiting for room.
    bool encode(const std::shared_ptr<const PixelBuffer>& pixels, MediaTime time,
                std::optional<QRegion> changedArea) {
        while (!video.waitUntilReady(Clock::now() + kPoll)) {
            if (stop.stop_requested()) {
                fail(cancelled());
                return false;
            }
            if (!shared.writing()) {
                fail(shared.error().value_or(mediaError(QCoreApplication::translate(
                    "CompositionExportSession", "The video encoder stopped unexpectedly."))));
                return false;
            }
        }
        SampleBuffer sample;
        sample.type = StreamOutputType::screen;
        sample.presentationTime = time;
        FrameInfo info;
        info.status = static_cast<int>(FrameStatus::complete);
        info.changedArea = std::move(changedArea);
        sample.attachments.push_back(std::move(info));
        sample.pixels = pixels;
        if (!video.append(sample)) {
            fail(shared.error().value_or(mediaError(QCoreApplication::translate(
                "CompositionExportSession", "Could not encode a movie frame."))));
            return false;
        }
        lastFrame = pixels;
        lastFrameTime = time;
        report();
        return true;
    }

    // Measures what the muxer has written, not what was handed to the encoder, so it lags behind
    // the frames: 3 s written of 12 s gives 0.25. The callback runs on the thread that called
    // encode(), and only when the fraction has grown.
    void report() {
        if (!progress || !(seconds > 0)) {
            return;
        }
        const double fraction =
            std::clamp(shared.muxer().writtenSeconds(videoStream) / seconds, 0.0, 1.0);
        if (fraction > reported) {
            reported = fraction;
            progress(fraction);
        }
    }

    // On the compositor's thread, in request order.
    void composed(MediaTime time, ComposedFrame frame) {
        if (!failed() && !stop.stop_requested()) {
            // The same picture again: the one before simply lasts longer.
            const bool repeat =
                lastFrame && frame.changedSincePrevious && frame.changedSincePrevious->isEmpty();
            if (!frame.pixels) {
                fail(mediaError(QCoreApplication::translate("CompositionExportSession",
                                                            "The compositor made no frame.")));
            } else if (!repeat) {
                encode(frame.pixels, time, std::move(frame.changedSincePrevious));
            }
        }
        answered();
    }
};

class FrameRequest final : public VideoCompositionRequest {
public:
    using Sources = std::vector<std::pair<int32_t, std::shared_ptr<const PixelBuffer>>>;

    FrameRequest(std::shared_ptr<Pipeline> pipeline, MediaTime time,
                 std::shared_ptr<const VideoCompositionInstruction> instruction, Sources sources)
        : m_pipeline(std::move(pipeline))
        , m_time(time)
        , m_instruction(std::move(instruction))
        , m_sources(std::move(sources)) {}

    ~FrameRequest() override {
        // A compositor that drops a request unanswered fails the export.
        if (!m_answered) {
            m_pipeline->fail(mediaError(QCoreApplication::translate(
                "CompositionExportSession", "The compositor made no frame.")));
            m_pipeline->answered();
        }
    }

    MediaTime compositionTime() const override { return m_time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override {
        return m_instruction;
    }
    // Null when the instruction did not ask for this track or the track has a gap at this time.
    std::shared_ptr<const PixelBuffer> sourceFrame(int32_t trackID) const override {
        for (const auto& [id, frame] : m_sources) {
            if (id == trackID) {
                return frame;
            }
        }
        return nullptr;
    }
    // A reused buffer still holds the pixels of an earlier frame; the pool does not clear it.
    std::shared_ptr<PixelBuffer> newPixelBuffer() override { return m_pipeline->pool.take(); }

    void finish(ComposedFrame frame) override {
        // The exchange lets one answer through even if two threads call finish() together; a
        // second one would lower inFlight twice.
        if (m_answered.exchange(true)) {
            return;
        }
        m_pipeline->composed(m_time, std::move(frame));
    }
    void finish(const Error& error) override {
        if (m_answered.exchange(true)) {
            return;
        }
        m_pipeline->fail(error);
        m_pipeline->answered();
    }

private:
    std::shared_ptr<Pipeline> m_pipeline;
    MediaTime m_time;
    std::shared_ptr<const VideoCompositionInstruction> m_instruction;
    Sources m_sources;
    std::atomic<bool> m_answered{false};
};

// A whole rate for the encoder's settings only: a frame duration of 1001/30000 s gives 30. Frame
// times keep using the exact duration.
int framesPerSecond(MediaTime frameDuration) {
    return std::max(1, static_cast<int>(std::lround(1.0 / frameDuration.seconds())));
}

// The file being written and what writes into it.
struct Output {
    SoundCopier sound;
    std::shared_ptr<WriterShared> shared;
    std::shared_ptr<VideoEncoderInput> video;
};

// The muxer, sized for the whole movie, and the encoder, not yet opened.
Output makeOutput(const MediaComposition& composition, const VideoComposition& videoComposition,
                  FFmpegWriterOptions options, const QString& destination) {
    const MediaTime duration = composition.duration();
    const int fps = framesPerSecond(videoComposition.frameDuration);
    const QSize size = videoComposition.renderSize;

    SoundCopier sound(composition);
    // Room in the index for every frame (a sharper copy of a still picture
    // only ever takes the place of frames left out) and every sound packet.
    const int64_t packets = static_cast<int64_t>(std::ceil(duration.seconds() * fps)) + 16 +
                            sound.expectedPackets(duration);
    auto shared = std::make_shared<WriterShared>(
        std::make_unique<MovieMuxer>(destination, IndexFirst{packets}));

    VideoSettings settings;
    settings.width = size.width();
    settings.height = size.height();
    settings.expectedFrameRate = fps;
    settings.averageBitRate = StreamMovieWriter::averageBitRate(size.width(), size.height(), fps);
    settings.maxKeyFrameInterval = 2 * fps;
    // An export wants throughput, not the lowest delay, and lives only as
    // long as the export: frame threads, which keep every core busy.
    options.slicedThreads = false;
    if (options.threads <= 0) {
        // Two frame threads a core (x264's own choice is one and a half):
        // with decoders and the compositor running beside it, the spare
        // ones keep every core busy.
        options.threads = std::clamp(usableCores() * 2, 1, kMaxEncoderThreads);
    }
    auto video = std::make_shared<VideoEncoderInput>(shared, settings, options);
    if (!video->settingsUsable()) {
        throw mediaError(QCoreApplication::translate(
            "CompositionExportSession", "The movie's picture size cannot be encoded."));
    }
    return Output{std::move(sound), std::move(shared), std::move(video)};
}

// Whatever happens once the output is made, the encoder thread is stopped
// before the file goes.
struct Stopper {
    VideoEncoderInput& video;
    WriterShared& shared;
    bool done = false;
    ~Stopper() {
        if (!done) {
            video.cancel();
            video.join();
            shared.muxer().abandon();
        }
    }
};

// The encoder and the sound tracks opened, the file started, the encoder's
// thread running.
void startOutput(Output& output, MediaTime duration) {
    output.video->open();
    output.sound.addStreams(output.shared->muxer());
    output.shared->muxer().start();
    output.shared->setStatus(MovieWriterStatus::writing);
    output.shared->startSession(MediaTime::zero());
    output.shared->endSession(duration);
    output.video->start();
}

// What the frame loop leaves for the finish: the pipeline, whose requests
// are all answered, and the time of the last frame asked for.
struct Composed {
    std::shared_ptr<Pipeline> pipeline;
    MediaTime last = MediaTime::invalid();
};

// Every output frame asked of the compositor, with the sound copied a
// little ahead of it; returns once every request is answered. Throws the
// first failure, or the cancellation.
Composed composeFrames(Output& output, const MediaComposition& composition,
                       const VideoComposition& videoComposition,
                       const MovieExportSession::Progress& progress, std::stop_token stop) {
    const MediaTime duration = composition.duration();
    const MediaTime frame = videoComposition.frameDuration;

    std::vector<std::pair<int32_t, TrackPlayer>> players;
    for (const CompositionTrack& track : composition.tracks()) {
        if (track.type == MediaType::video) {
            auto cover = videoComposition.sourceCoverSizes.find(track.trackID);
            players.emplace_back(track.trackID,
                                 TrackPlayer(track, cover == videoComposition.sourceCoverSizes.end()
                                                        ? QSize()
                                                        : cover->second));
        }
    }
    auto pipeline =
        std::make_shared<Pipeline>(videoComposition.renderSize, *output.video, *output.shared,
                                   output.video->stream(), duration.seconds(), progress, stop);
    std::unique_ptr<VideoCompositor> compositor = videoComposition.makeCompositor();
    if (!compositor) {
        throw mediaError(QCoreApplication::translate("CompositionExportSession",
                                                     "No compositor was made for the export."));
    }

    auto instructionAt = [&](MediaTime t) -> std::shared_ptr<const VideoCompositionInstruction> {
        for (const auto& instruction : videoComposition.instructions) {
            if (instruction && instruction->timeRange.contains(t)) {
                return instruction;
            }
        }
        return nullptr;
    };
    auto waitForAnswers = [&](int inFlight) {
        std::unique_lock lock(pipeline->mutex);
        pipeline->changed.wait(lock, stop, [&] {
            return pipeline->inFlight <= inFlight || (pipeline->failure && inFlight > 0);
        });
    };

    MediaTime last = MediaTime::invalid();
    try {
        for (int64_t k = 0;; ++k) {
            const MediaTime t = frame * k;
            if (!(t < duration)) {
                break;
            }
            waitForAnswers(kFramesInFlight - 1);
            if (stop.stop_requested()) {
                pipeline->fail(cancelled());
            }
            if (pipeline->failed()) {
                break;
            }
            FrameRequest::Sources sources;
            auto instruction = instructionAt(t);
            for (auto& [id, player] : players) {
                player.prepare(t);
                if (instruction && std::count(instruction->requiredSourceTrackIDs.begin(),
                                              instruction->requiredSourceTrackIDs.end(), id)) {
                    sources.emplace_back(id, player.frameAt(t));
                }
            }
            output.sound.copy(t + kSoundAhead);
            {
                std::lock_guard lock(pipeline->mutex);
                ++pipeline->inFlight;
            }
            compositor->startRequest(
                std::make_shared<FrameRequest>(pipeline, t, instruction, std::move(sources)));
            last = t;
        }
    } catch (const Error& error) {
        pipeline->fail(error);
    } catch (const std::exception& e) {
        pipeline->fail(mediaError(QString::fromLocal8Bit(e.what())));
    }
    // Every request answered, then no one else touches the pipeline.
    {
        std::unique_lock lock(pipeline->mutex);
        pipeline->changed.wait(lock, [&] { return pipeline->inFlight == 0; });
    }
    compositor.reset();
    if (stop.stop_requested()) {
        pipeline->fail(cancelled());
    }
    if (pipeline->failure) {
        throw *pipeline->failure;
    }
    return Composed{std::move(pipeline), last};
}

// The last picture lasts to the end, the encoder drains, the rest of the
// sound goes in and the file completes.
void finishOutput(Output& output, const Composed& composed, const std::stop_token& stop) {
    Pipeline& pipeline = *composed.pipeline;
    // A picture repeated to the end is encoded once more at the last frame's
    // time, so the video lasts until the movie's end.
    if (pipeline.lastFrame && composed.last.isValid() && pipeline.lastFrameTime < composed.last) {
        pipeline.encode(pipeline.lastFrame, composed.last, QRegion());
        if (pipeline.failure) {
            throw *pipeline.failure;
        }
    }
    output.video->markAsFinished();
    output.video->join();
    output.sound.copy(std::nullopt);
    if (stop.stop_requested()) {
        throw cancelled();
    }
    if (auto error = output.shared->error()) {
        throw *error;
    }
    output.shared->muxer().finish();
    output.shared->setStatus(MovieWriterStatus::completed);
}

} // namespace

CompositionExportSession::CompositionExportSession(MediaComposition composition,
                                                   VideoComposition video,
                                                   FFmpegWriterOptions options)
    : m_composition(std::move(composition))
    , m_video(std::move(video))
    , m_options(std::move(options)) {}

// Conditions that run() builds on. A frame duration of zero would give no usable rate and a frame
// loop that never reaches the end.
bool CompositionExportSession::usable(const MediaComposition& composition,
                                      const VideoComposition& video) {
    const bool hasVideo =
        std::any_of(composition.tracks().begin(), composition.tracks().end(),
                    [](const CompositionTrack& t) { return t.type == MediaType::video; });
    const MediaTime fd = video.frameDuration;
    // From one frame a second to a thousand.
    return hasVideo && video.makeCompositor && video.renderSize.width() >= 2 &&
           video.renderSize.height() >= 2 && fd.isValid() && fd > MediaTime::zero() &&
           fd.seconds() <= 1.0 && fd.seconds() >= 0.001;
}

void CompositionExportSession::exportMovie(const QString& destination, const Progress& progress,
                                           std::stop_token stop) {
    // Written under a new name of its own beside the destination, then
    // renamed into place: a file or a link already there is replaced, never
    // written through.
    const QFileInfo target(destination);
    const QString temporary =
        PlainFile::uniquePath(target.absolutePath(), target.fileName(), QStringLiteral(".part"));
    try {
        run(temporary, progress, std::move(stop));
        if (::rename(QFile::encodeName(temporary).constData(),
                     QFile::encodeName(destination).constData()) != 0) {
            throw mediaError(QCoreApplication::translate("CompositionExportSession",
                                                         "Could not write the movie"),
                             AVERROR(errno));
        }
    } catch (...) {
        // A movie that did not finish is no movie.
        ::unlink(QFile::encodeName(temporary).constData());
        ::unlink(QFile::encodeName(destination).constData());
        throw;
    }
}

void CompositionExportSession::run(const QString& destination, const Progress& progress,
                                   std::stop_token stop) {
    Output output = makeOutput(m_composition, m_video, m_options, destination);
    Stopper stopper{*output.video, *output.shared};
    startOutput(output, m_composition.duration());
    const Composed composed = composeFrames(output, m_composition, m_video, progress, stop);
    finishOutput(output, composed, stop);
    stopper.done = true;
    if (progress) {
        progress(1.0);
    }
}

} // namespace quillet::ffmpeg
