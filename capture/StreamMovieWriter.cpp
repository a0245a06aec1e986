#include "StreamMovieWriter.h"

#include "FrameStatus.h"
#include "MovieStreamOutput.h"
#include "base/Continuation.h"
#include "base/HostClock.h"
#include "base/LastRelease.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace quillet {

namespace {

// Measured once from beginFinish(), so it bounds all retries of finishVideo() together, not each
// one.
constexpr double kFinishDeadlineSeconds = 10.0;
constexpr auto kFinishRetry = std::chrono::milliseconds(10);
// A frame timestamp this close to the host clock is taken as host time.
constexpr double kHostOriginWindow = 5.0;

} // namespace

// The pending finish(hostTime) call, answered exactly once.
struct StreamMovieWriter::Finish {
    Resumer<void> resumer;
    void succeed() const { resumer.resume(); }
    void fail(const Error& error) const { resumer.fail(error); }
};

Error StreamMovieWriter::error(const QString& message) {
    return Error(QStringLiteral("VeskMovieWriter"), 1, message);
}

// The limits join without a jump, since 64,000,000 / 8 is 8,000,000 and 320,000,000 / 8 is
// 40,000,000. 1920x1080 at 30 fps gives 62,208,000 pixels per second and gets the floor; at 60 fps
// it gives 124,416,000 and gets 15,552,000 bit/s; 3840x2160 at 60 fps gets the ceiling. The casts
// come before the products so that they are computed in 64 bits.
int64_t StreamMovieWriter::averageBitRate(int width, int height, int fps) {
    const int64_t pixelsPerSecond =
        static_cast<int64_t>(width) * static_cast<int64_t>(height) * static_cast<int64_t>(fps);
    if (pixelsPerSecond < 64'000'000) {
        return 8'000'000;
    }
    if (pixelsPerSecond < 320'000'000) {
        return pixelsPerSecond / 8;
    }
    return 40'000'000;
}

StreamMovieWriter::StreamMovieWriter(int fps, GeometryHandler geometry, StartedHandler started,
                                     FailedHandler failed, HostClockSource hostClock)
    : m_queue(std::make_shared<SerialQueue>("vesk.movie-writer"))
    , m_frameDuration(1, fps)
    , m_geometry(std::move(geometry))
    , m_started(std::move(started))
    , m_failed(std::move(failed))
    , m_hostClock(hostClock ? std::move(hostClock) : HostClockSource(&HostClock::now)) {}

std::shared_ptr<StreamMovieWriter>
StreamMovieWriter::create(const QString& url, int width, int height, int fps,
                          GeometryHandler geometry, StartedHandler started, FailedHandler failed,
                          const FileWriterFactory& makeFileWriter, HostClockSource hostClock) {
    if (fps <= 0) {
        throw error(QCoreApplication::translate("StreamMovieWriter",
                                                "Could not configure recording tracks."));
    }
    std::shared_ptr<StreamMovieWriter> self(new StreamMovieWriter(
        fps, std::move(geometry), std::move(started), std::move(failed), std::move(hostClock)));
    // Whatever a job on the queue throws fails the recording with its text.
    self->m_queue->setFailureHandler(
        [weak = std::weak_ptr<StreamMovieWriter>(self)](std::exception_ptr thrown) {
            if (auto writer = weak.lock()) {
                writer->failWith(Error::from(thrown));
            }
        });
    self->m_writer = makeFileWriter(url);
    if (!self->m_writer) {
        throw error(QCoreApplication::translate("StreamMovieWriter",
                                                "Could not start the recording file."));
    }
    MovieFileWriter& writer = *self->m_writer;

    VideoSettings video;
    video.width = width;
    video.height = height;
    video.averageBitRate = averageBitRate(width, height, fps);
    video.expectedFrameRate = fps;
    video.maxKeyFrameInterval = static_cast<int>(std::min<int64_t>(2LL * fps, INT32_MAX));
    AudioSettings system;
    system.sampleRate = 48000;
    system.channels = 2;
    system.bitRate = 192000;
    system.title = QStringLiteral("System audio");
    AudioSettings microphone;
    microphone.sampleRate = 48000;
    microphone.channels = 1;
    microphone.bitRate = 96000;
    microphone.title = QStringLiteral("Microphone");

    self->m_video = writer.makeVideoInput(video);
    self->m_audio = writer.makeAudioInput(system);
    self->m_microphone = writer.makeAudioInput(microphone);
    for (const auto& input : {self->m_video, self->m_audio, self->m_microphone}) {
        if (!input) {
            throw error(QCoreApplication::translate("StreamMovieWriter",
                                                    "Could not configure recording tracks."));
        }
        input->setExpectsMediaDataInRealTime(true);
        if (!writer.canAddInput(*input)) {
            throw error(QCoreApplication::translate("StreamMovieWriter",
                                                    "Could not configure recording tracks."));
        }
        writer.addInput(input);
    }
    if (!writer.startWriting()) {
        if (auto own = writer.error()) {
            throw *own;
        }
        throw error(QCoreApplication::translate("StreamMovieWriter",
                                                "Could not start the recording file."));
    }
    return self;
}

StreamMovieWriter::~StreamMovieWriter() {
    // The file writer goes first: it may still call back through the queue.
    m_outputs.clear();
    m_lastVideoSample.reset();
    m_video.reset();
    m_audio.reset();
    m_microphone.reset();
    m_writer.reset();
    // Released by its own job, the queue must not join its own thread.
    releaseQueue(std::move(m_queue));
}

void StreamMovieWriter::attach(CaptureStream& stream) {
    for (StreamOutputType type :
         {StreamOutputType::screen, StreamOutputType::audio, StreamOutputType::microphone}) {
        // The output is handed only a weak pointer, while m_outputs owns the output, so the two do
        // not keep each other alive.
        auto output = std::make_shared<MovieStreamOutput>(weak_from_this());
        m_outputs.push_back(output);
        stream.addStreamOutput(output, type, *m_queue);
    }
}

void StreamMovieWriter::consume(const SampleBuffer& sample, StreamOutputType type) {
    if (m_finishing || m_failure) {
        return;
    }
    // A file that failed between appends (a fragment that found the disk
    // full) only leaves its inputs not ready, which would drop every sample
    // unnoticed until the stop. Any sample, idle frames too, reports it.
    if (m_writer->status() == MovieWriterStatus::failed) {
        fail();
        return;
    }
    if (!sample.valid || !sample.dataReady || !sample.presentationTime.isValid()) {
        return;
    }
    const double hostTime = sample.presentationTime.seconds();
    if (inCut(hostTime)) {
        return;
    }
    if (const double cut = cutBefore(hostTime); cut > 0) {
        SampleBuffer shifted =
            sample.withTiming(sample.presentationTime -
                                  MediaTime::fromSeconds(cut, sample.presentationTime.timescale()),
                              sample.duration, MediaTime::invalid());
        if (type == StreamOutputType::screen && m_keyFrameDue) {
            const bool complete =
                !sample.attachments.empty() && sample.attachments.front().status &&
                *sample.attachments.front().status == static_cast<int>(FrameStatus::complete);
            if (!complete && m_lastVideoSample) {
                // A still screen: the picture of the pause goes on from the
                // first frame time after it, as a keyframe.
                shifted = m_lastVideoSample->withTiming(
                    shifted.presentationTime, m_lastVideoSample->duration, MediaTime::invalid());
            }
            shifted.keyFrame = true;
        }
        append(shifted, type);
        return;
    }
    append(sample, type);
}

bool StreamMovieWriter::inCut(double hostTime) const {
    return std::any_of(m_cuts.begin(), m_cuts.end(), [hostTime](const Cut& cut) {
        return hostTime >= cut.start && (!cut.end || hostTime < *cut.end);
    });
}

double StreamMovieWriter::cutBefore(double hostTime) const {
    double total = 0;
    for (const Cut& cut : m_cuts) {
        if (cut.start < hostTime) {
            total += std::min(cut.end.value_or(hostTime), hostTime) - cut.start;
        }
    }
    return total;
}

void StreamMovieWriter::pause(double hostTime) {
    m_queue->post([weak = weak_from_this(), hostTime] {
        auto writer = weak.lock();
        if (!writer || (!writer->m_cuts.empty() && !writer->m_cuts.back().end)) {
            return;
        }
        writer->m_cuts.push_back(Cut{hostTime, std::nullopt});
        writer->m_writer->holdClock(true);
    });
}

void StreamMovieWriter::resume(double hostTime) {
    m_queue->post([weak = weak_from_this(), hostTime] {
        auto writer = weak.lock();
        if (!writer || writer->m_cuts.empty() || writer->m_cuts.back().end) {
            return;
        }
        Cut& cut = writer->m_cuts.back();
        cut.end = std::max(cut.start, hostTime);
        writer->m_keyFrameDue = true;
        writer->m_writer->holdClock(false);
    });
}

void StreamMovieWriter::append(const SampleBuffer& sample, StreamOutputType type) {
    MovieWriterInput* input = nullptr;
    switch (type) {
    case StreamOutputType::microphone:
        input = m_microphone.get();
        break;
    case StreamOutputType::audio:
        input = m_audio.get();
        break;
    case StreamOutputType::screen:
        input = m_video.get();
        break;
    }
    if (!input) {
        return;
    }
    if (type == StreamOutputType::screen) {
        if (sample.attachments.empty()) {
            return;
        }
        const FrameInfo& info = sample.attachments.front();
        if (!info.status || *info.status != static_cast<int>(FrameStatus::complete)) {
            // A frame with no picture still fills its slot.
            if (m_origin && info.status) {
                countSlots(sample, true);
            }
            return;
        }
        if (info.contentRect) {
            const QRectF& rect = *info.contentRect;
            bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) &&
                          std::isfinite(rect.width()) && std::isfinite(rect.height());
            if (finite && rect.width() > 0 && rect.height() > 0 && rect != m_lastGeometry) {
                m_lastGeometry = rect;
                if (m_geometry) {
                    m_geometry(this, rect);
                }
            }
        }
        if (!m_origin) {
            m_origin = sample.presentationTime;
            m_writer->startSession(*m_origin);
            double now = m_hostClock();
            double seconds = sample.presentationTime.seconds();
            m_hostOrigin = std::abs(seconds - now) < kHostOriginWindow ? seconds : now;
            if (m_started) {
                m_started(this, m_hostOrigin);
            }
        }
    } else if (!m_origin) {
        // Nothing is written before the first complete screen frame.
        return;
    }
    if (sample.presentationTime < *m_origin || !input->isReadyForMoreMediaData()) {
        if (type == StreamOutputType::screen) {
            m_videoGap = true;
            countSlots(sample, false);
        }
        return;
    }
    if (type != StreamOutputType::screen) {
        if (!input->append(sample)) {
            fail();
        }
        return;
    }
    countSlots(sample, true);
    m_lastVideoSample = sample;
    if (m_videoGap) {
        // What changed is only known against the frame before, which the
        // encoder never had.
        m_lastVideoSample->attachments.front().changedArea.reset();
        m_videoGap = false;
    }
    const bool appended = input->append(*m_lastVideoSample);
    // Shown again after a pause, the picture is its keyframe anew.
    m_lastVideoSample->keyFrame = false;
    m_keyFrameDue = false;
    if (!appended) {
        fail();
    }
}

void StreamMovieWriter::countSlots(const SampleBuffer& sample, bool taken) {
    const MediaTime at = sample.presentationTime;
    if (at < *m_origin) {
        return;
    }
    int64_t spanned = 1;
    if (m_lastSlot && at > *m_lastSlot) {
        // Frames keep to a grid of slots, but one taken early for a change
        // stands for the next slot: every slot begun since the last one is
        // this frame's or lost.
        const double intervals = (at - *m_lastSlot).seconds() / m_frameDuration.seconds();
        spanned = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(intervals - 0.05)));
        m_lastSlot = *m_lastSlot + m_frameDuration * spanned;
    } else if (!m_lastSlot) {
        m_lastSlot = at;
    }
    m_slots += spanned;
    m_lost += spanned - 1 + (taken ? 0 : 1);
    const double now = at.seconds();
    if (m_dropped && m_lost > m_lostReported && (m_reportedAt < 0 || now - m_reportedAt >= 0.5)) {
        m_lostReported = m_lost;
        m_reportedAt = now;
        m_dropped(this, m_lost, m_slots);
    }
}

void StreamMovieWriter::fail() {
    m_failure = m_writer->error().value_or(error(QCoreApplication::translate(
        "StreamMovieWriter", "A recording frame could not be written.")));
    if (m_failed) {
        m_failed(this, *m_failure);
    }
}

void StreamMovieWriter::failWith(const Error& failure) {
    if (auto finish = m_finish.lock()) {
        m_writer->cancelWriting();
        finish->fail(failure);
        return;
    }
    if (m_failure) {
        return;
    }
    m_failure = failure;
    if (m_failed) {
        m_failed(this, failure);
    }
}

Task<void> StreamMovieWriter::finish(double hostTime) {
    // Kept alive by this frame until finishing answers.
    auto self = shared_from_this();
    co_await withContinuation<void>([this, hostTime](Resumer<void> resumer) {
        // Shared because the answer may be given several jobs later, after retries and the file
        // writer's callback.
        auto finish = std::make_shared<Finish>(Finish{std::move(resumer)});
        m_queue->post([weak = weak_from_this(), hostTime, finish] {
            if (auto writer = weak.lock()) {
                writer->beginFinish(hostTime, finish);
            }
        });
    });
}

void StreamMovieWriter::beginFinish(double hostTime, const std::shared_ptr<Finish>& finish) {
    if (m_finishing) {
        finish->fail(error(QCoreApplication::translate(
            "StreamMovieWriter", "The recording file is already finishing.")));
        return;
    }
    m_finishing = true;
    m_finish = finish;
    if (m_dropped && m_lost > m_lostReported) {
        m_lostReported = m_lost;
        m_dropped(this, m_lost, m_slots);
    }
    if (m_failure) {
        m_writer->cancelWriting();
        finish->fail(*m_failure);
        return;
    }
    if (!m_origin) {
        m_writer->cancelWriting();
        finish->fail(error(QCoreApplication::translate("StreamMovieWriter",
                                                       "The recording contains no video frames.")));
        return;
    }
    // The paused time after the first frame is no part of the movie.
    const double paused = cutBefore(hostTime) - cutBefore(m_hostOrigin);
    MediaTime offset =
        MediaTime::fromSeconds(std::max(0.0, hostTime - m_hostOrigin - paused), 60000);
    MediaTime end = offset.isValid() ? *m_origin + offset : *m_origin;
    m_audio->markAsFinished();
    m_microphone->markAsFinished();
    finishVideo(end, finish, m_hostClock() + kFinishDeadlineSeconds);
}

void StreamMovieWriter::finishVideo(MediaTime end, const std::shared_ptr<Finish>& finish,
                                    double deadline) {
    if (m_writer->status() != MovieWriterStatus::writing) {
        finish->fail(m_writer->error().value_or(error(QCoreApplication::translate(
            "StreamMovieWriter", "The recording writer stopped unexpectedly."))));
        return;
    }
    if (!m_video->isReadyForMoreMediaData()) {
        if (m_hostClock() < deadline) {
            m_queue->postAfter(kFinishRetry, [weak = weak_from_this(), end, finish, deadline] {
                if (auto writer = weak.lock()) {
                    writer->finishVideo(end, finish, deadline);
                }
            });
            return;
        }
        m_writer->cancelWriting();
        finish->fail(error(QCoreApplication::translate(
            "StreamMovieWriter", "The video encoder did not finish in time.")));
        return;
    }
    if (m_lastVideoSample) {
        MediaTime hold = end - m_frameDuration;
        if (hold > m_lastVideoSample->presentationTime) {
            // The last image stays on screen until the stop, however long
            // ago it arrived.
            SampleBuffer copy =
                m_lastVideoSample->withTiming(hold, m_frameDuration, MediaTime::invalid());
            // The same picture again.
            copy.attachments.front().changedArea = QRegion();
            if (!m_video->append(copy)) {
                cancelAndFail(
                    finish, QCoreApplication::translate(
                                "StreamMovieWriter", "Could not preserve the final video frame."));
                return;
            }
        }
    }
    m_lastVideoSample.reset();
    m_writer->endSession(end);
    m_video->markAsFinished();
    m_writer->finishWriting([weak = weak_from_this(), queue = m_queue, finish] {
        queue->post([weak, finish] {
            if (auto writer = weak.lock()) {
                writer->fileWriterDone(finish);
            }
        });
    });
}

void StreamMovieWriter::fileWriterDone(const std::shared_ptr<Finish>& finish) {
    if (m_writer->status() == MovieWriterStatus::completed) {
        finish->succeed();
        return;
    }
    finish->fail(m_writer->error().value_or(error(QCoreApplication::translate(
        "StreamMovieWriter", "The recording file could not be finalized."))));
}

void StreamMovieWriter::cancelAndFail(const std::shared_ptr<Finish>& finish,
                                      const QString& fallback) {
    // The error is taken before cancelling, so that it tells why the append failed whatever
    // cancelWriting() does to the writer's state.
    Error failure = m_writer->error().value_or(error(fallback));
    m_writer->cancelWriting();
    finish->fail(failure);
}

} // namespace quillet
