#include "CompositionExportSession.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieInput.h"
#include "MovieMuxer.h"
#include "VideoEncoderInput.h"
#include "VideoFrameReader.h"
#include "WriterShared.h"
#include "base/PlainFile.h"
#include "capture/FrameStatus.h"
#include "capture/StreamMovieWriter.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sched.h>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

using Clock = std::chrono::steady_clock;

// Frames asked of the compositor and not yet answered. The compositor works
// one at a time; a few more let it run on while the next sources are found.
constexpr int kFramesInFlight = 4;
// Decoders for the next segment start this long before it plays.
const MediaTime kReadAhead(2, 1);
// Sound is copied this far ahead of the picture; the muxer interleaves.
const MediaTime kSoundAhead(1, 1);
constexpr auto kPoll = std::chrono::milliseconds(50);
// x264 frame threads: more than this gain nothing at screen sizes.
constexpr int kMaxEncoderThreads = 16;

Error cancelled() {
    return Error(QStringLiteral("FFmpeg"), AVERROR(ECANCELED),
                 QStringLiteral("The export was cancelled."));
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
}

// Output buffers, each reused once nobody holds it any more: only the pool
// hands them out, so one held by the pool alone stays free until it does.
class BufferPool {
public:
    explicit BufferPool(QSize size)
        : m_size(size) {}

    std::shared_ptr<PixelBuffer> take() {
        std::lock_guard lock(m_mutex);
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
    VideoEncoderInput& video;
    WriterShared& shared;
    const int videoStream;
    const double seconds;
    const MovieExportSession::Progress& progress;
    const std::stop_token stop;

    std::mutex mutex;
    std::condition_variable_any changed;
    int inFlight = 0;
    std::optional<Error> failure;

    // The compositor's thread only (and the scheduling thread once every
    // request is answered).
    std::shared_ptr<const PixelBuffer> lastFrame;
    MediaTime lastFrameTime = MediaTime::invalid();
    double reported = -1;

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
                fail(shared.error().value_or(
                    mediaError(QStringLiteral("The video encoder stopped unexpectedly."))));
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
            fail(shared.error().value_or(
                mediaError(QStringLiteral("Could not encode a movie frame."))));
            return false;
        }
        lastFrame = pixels;
        lastFrameTime = time;
        report();
        return true;
    }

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
                fail(mediaError(QStringLiteral("The compositor made no frame.")));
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
            m_pipeline->fail(mediaError(QStringLiteral("The compositor made no frame.")));
            m_pipeline->answered();
        }
    }

    MediaTime compositionTime() const override { return m_time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override {
        return m_instruction;
    }
    std::shared_ptr<const PixelBuffer> sourceFrame(int32_t trackID) const override {
        for (const auto& [id, frame] : m_sources) {
            if (id == trackID) {
                return frame;
            }
        }
        return nullptr;
    }
    std::shared_ptr<PixelBuffer> newPixelBuffer() override { return m_pipeline->pool.take(); }

    void finish(ComposedFrame frame) override {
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

// The pictures of one composition video track, with a decoder for each
// source it plays now or soon.
class TrackPlayer {
public:
    TrackPlayer(const CompositionTrack& track, QSize cover)
        : m_track(track)
        , m_cover(cover) {}

    // Opens the decoders of what plays up to a little after `time` and
    // closes those nothing plays from `time` on.
    void prepare(MediaTime time) {
        std::map<Key, std::unique_ptr<VideoFrameReader>> kept;
        for (const CompositionSegment& s : m_track.segments) {
            if (s.isEmpty() || !(s.target.end() > time) || !(s.target.start < time + kReadAhead)) {
                continue;
            }
            const Key key{s.source, s.sourceTrack};
            if (kept.count(key)) {
                continue;
            }
            auto open = m_readers.find(key);
            if (open != m_readers.end()) {
                kept.emplace(key, std::move(open->second));
            } else {
                kept.emplace(key,
                             std::make_unique<VideoFrameReader>(s.source, s.sourceTrack, m_cover));
            }
        }
        m_readers = std::move(kept);
    }

    std::shared_ptr<const PixelBuffer> frameAt(MediaTime time) {
        const CompositionSegment* s = m_track.segmentAt(time);
        if (!s || s->isEmpty()) {
            return nullptr;
        }
        const Key key{s->source, s->sourceTrack};
        auto reader = m_readers.find(key);
        if (reader == m_readers.end()) {
            reader = m_readers
                         .emplace(key, std::make_unique<VideoFrameReader>(s->source, s->sourceTrack,
                                                                          m_cover))
                         .first;
        }
        return reader->second->frameAt(s->sourceTime(time));
    }

private:
    using Key = std::pair<QString, int>;
    const CompositionTrack& m_track;
    QSize m_cover;
    std::map<Key, std::unique_ptr<VideoFrameReader>> m_readers;
};

// Copies the sound of the composition's audio tracks packet by packet: each
// packet of a segment's source range, at its place on the time line.
class SoundCopier {
public:
    explicit SoundCopier(const MediaComposition& composition) {
        for (const CompositionTrack& track : composition.tracks()) {
            if (track.type != MediaType::audio) {
                continue;
            }
            for (const CompositionSegment& s : track.segments) {
                if (!s.isEmpty()) {
                    m_uses.push_back({&track, s, 0});
                }
            }
        }
        for (Use& use : m_uses) {
            use.file = fileFor(use.segment.source);
        }
    }

    // Adds one output track per composition track that plays sound, in
    // composition order, from its first source's track.
    void addStreams(MovieMuxer& muxer) {
        std::map<const CompositionTrack*, int> streams;
        for (Use& use : m_uses) {
            auto known = streams.find(use.track);
            if (known == streams.end()) {
                const AVStream* source = sourceStream(use);
                if (!source) {
                    throw mediaError(QStringLiteral("The movie has no such sound track."));
                }
                known = streams.emplace(use.track, muxer.addStream(source)).first;
            }
            use.stream = known->second;
        }
        m_muxer = &muxer;
        for (File& file : m_files) {
            for (unsigned i = 0; i < file.format->nb_streams; ++i) {
                file.format->streams[i]->discard =
                    file.used.count(int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
            }
        }
    }

    // At most how many packets the output tracks get over `duration`.
    int64_t expectedPackets(MediaTime duration) const {
        int64_t packets = 0;
        for (const Use& use : m_uses) {
            const AVFormatContext* format = m_files[use.file].format.get();
            const int index = use.segment.sourceTrack;
            if (index < 0 || index >= static_cast<int>(format->nb_streams)) {
                continue;
            }
            const AVCodecParameters* p = format->streams[index]->codecpar;
            const double rate = p->sample_rate > 0 ? p->sample_rate : 96000;
            const double size = p->frame_size > 0 ? p->frame_size : 1024;
            packets += static_cast<int64_t>(std::ceil(duration.seconds() * rate / size)) + 16;
        }
        return packets;
    }

    // Writes every packet that plays before `until` (every one, without it).
    void copy(std::optional<MediaTime> until) {
        for (File& file : m_files) {
            for (;;) {
                if (!file.pending) {
                    if (file.ended) {
                        break;
                    }
                    file.pending = makePacket();
                    if (!file.pending) {
                        throw mediaError(QStringLiteral("Could not copy the sound"),
                                         AVERROR(ENOMEM));
                    }
                    int ret = av_read_frame(file.format.get(), file.pending.get());
                    if (ret == AVERROR_EOF) {
                        file.ended = true;
                        file.pending.reset();
                        break;
                    }
                    if (ret < 0) {
                        throw mediaError(QStringLiteral("Could not read the movie"), ret);
                    }
                }
                AVPacket* packet = file.pending.get();
                // Only the streams the file had when it was opened.
                if (packet->stream_index < 0 || packet->stream_index >= file.streams) {
                    file.pending.reset();
                    continue;
                }
                const AVStream* from = file.format->streams[packet->stream_index];
                if (until && packet->dts != AV_NOPTS_VALUE &&
                    MediaTime(packet->dts * from->time_base.num, from->time_base.den) >= *until) {
                    break;
                }
                place(file, *packet, from);
                file.pending.reset();
            }
        }
    }

private:
    struct Use {
        const CompositionTrack* track;
        CompositionSegment segment;
        size_t file;
        int stream = -1;
    };
    struct File {
        QString path;
        MovieInput format;
        int streams = 0;
        std::map<int, int> used;
        PacketPtr pending;
        bool ended = false;
    };

    size_t fileFor(const QString& path) {
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (m_files[i].path == path) {
                return i;
            }
        }
        File file{path, MovieInput(path)};
        const int ret = avformat_find_stream_info(file.format.get(), nullptr);
        if (ret < 0) {
            throw mediaError(QStringLiteral("Could not read the movie"), ret);
        }
        file.streams = static_cast<int>(file.format->nb_streams);
        m_files.push_back(std::move(file));
        return m_files.size() - 1;
    }

    const AVStream* sourceStream(Use& use) {
        File& file = m_files[use.file];
        const int index = use.segment.sourceTrack;
        if (index < 0 || index >= static_cast<int>(file.format->nb_streams) ||
            file.format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            return nullptr;
        }
        file.used[index] = 1;
        return file.format->streams[index];
    }

    void place(File& file, const AVPacket& packet, const AVStream* from) {
        if (packet.pts == AV_NOPTS_VALUE) {
            return;
        }
        const AVRational base = from->time_base;
        const MediaTime start(packet.pts * base.num, base.den);
        const MediaTime end(
            std::max<int64_t>(packet.pts + packet.duration, packet.pts + 1) * base.num, base.den);
        for (const Use& use : m_uses) {
            if (m_files.data() + use.file != &file ||
                use.segment.sourceTrack != packet.stream_index) {
                continue;
            }
            const MediaTimeRange& range = use.segment.sourceRange;
            // Encoder priming before the range's start is kept: the decoder
            // needs it, and the file marks it as not to be played.
            const bool priming = packet.flags & AV_PKT_FLAG_DISCARD;
            if (!(start < range.end()) || (!(end > range.start) && !priming)) {
                continue;
            }
            PacketPtr copy(av_packet_clone(&packet));
            if (!copy) {
                throw mediaError(QStringLiteral("Could not copy the sound"), AVERROR(ENOMEM));
            }
            const MediaTime shift = use.segment.target.start - range.start;
            const int64_t ticks =
                av_rescale_q(shift.value(), AVRational{1, shift.timescale()}, base);
            if (copy->pts != AV_NOPTS_VALUE) {
                copy->pts += ticks;
            }
            if (copy->dts != AV_NOPTS_VALUE) {
                copy->dts += ticks;
            }
            copy->pos = -1;
            if (!m_muxer->write(use.stream, copy.get(), base)) {
                throw m_muxer->error().value_or(
                    mediaError(QStringLiteral("Could not write to the recording file")));
            }
        }
    }

    std::vector<Use> m_uses;
    std::vector<File> m_files;
    MovieMuxer* m_muxer = nullptr;
};

int framesPerSecond(MediaTime frameDuration) {
    return std::max(1, static_cast<int>(std::lround(1.0 / frameDuration.seconds())));
}

} // namespace

CompositionExportSession::CompositionExportSession(MediaComposition composition,
                                                   VideoComposition video,
                                                   FFmpegWriterOptions options)
    : m_composition(std::move(composition))
    , m_video(std::move(video))
    , m_options(std::move(options)) {}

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
            throw mediaError(QStringLiteral("Could not write the movie"), AVERROR(errno));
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
    const MediaTime duration = m_composition.duration();
    const MediaTime frame = m_video.frameDuration;
    const int fps = framesPerSecond(frame);
    const QSize size = m_video.renderSize;

    SoundCopier sound(m_composition);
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
    FFmpegWriterOptions options = m_options;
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
        throw mediaError(QStringLiteral("The movie's picture size cannot be encoded."));
    }

    // Whatever happens from here on, the encoder thread is stopped before
    // the file goes.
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
    } stopper{*video, *shared};

    video->open();
    sound.addStreams(shared->muxer());
    shared->muxer().start();
    shared->setStatus(MovieWriterStatus::writing);
    shared->startSession(MediaTime::zero());
    shared->endSession(duration);
    video->start();

    std::vector<std::pair<int32_t, TrackPlayer>> players;
    for (const CompositionTrack& track : m_composition.tracks()) {
        if (track.type == MediaType::video) {
            auto cover = m_video.sourceCoverSizes.find(track.trackID);
            players.emplace_back(track.trackID,
                                 TrackPlayer(track, cover == m_video.sourceCoverSizes.end()
                                                        ? QSize()
                                                        : cover->second));
        }
    }
    auto pipeline = std::make_shared<Pipeline>(size, *video, *shared, video->stream(),
                                               duration.seconds(), progress, stop);
    std::unique_ptr<VideoCompositor> compositor = m_video.makeCompositor();
    if (!compositor) {
        throw mediaError(QStringLiteral("No compositor was made for the export."));
    }

    auto instructionAt = [&](MediaTime t) -> std::shared_ptr<const VideoCompositionInstruction> {
        for (const auto& instruction : m_video.instructions) {
            if (instruction && instruction->timeRange.contains(t)) {
                return instruction;
            }
        }
        return nullptr;
    };
    auto waitUntil = [&](int inFlight) {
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
            waitUntil(kFramesInFlight - 1);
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
            sound.copy(t + kSoundAhead);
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

    // A picture repeated to the end is encoded once more at the last frame's
    // time, so the video lasts until the movie's end.
    if (pipeline->lastFrame && last.isValid() && pipeline->lastFrameTime < last) {
        pipeline->encode(pipeline->lastFrame, last, QRegion());
        if (pipeline->failure) {
            throw *pipeline->failure;
        }
    }
    video->markAsFinished();
    video->join();
    sound.copy(std::nullopt);
    if (stop.stop_requested()) {
        throw cancelled();
    }
    if (auto error = shared->error()) {
        throw *error;
    }
    shared->muxer().finish();
    shared->setStatus(MovieWriterStatus::completed);
    stopper.done = true;
    if (progress) {
        progress(1.0);
    }
}

} // namespace quillet::ffmpeg
