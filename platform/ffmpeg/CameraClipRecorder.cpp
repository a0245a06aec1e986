#include "CameraClipRecorder.h"

#include "base/HostClock.h"
#include "capture/CameraError.h"

#include <QFile>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {
// About a quarter of a second of pictures may wait for the encoder.
constexpr int kMostWaiting = 8;
} // namespace

// The queued tasks share ownership of it, so it outlives its place in m_current until the last of
// them has run.
struct CameraClipRecorder::Recording {
    QString path;
    std::shared_ptr<CameraClipDelegate> delegate;
    std::atomic<int> waiting{0};
    // Destroyed while recording: nobody is told.
    std::atomic<bool> silent{false};
    // On the queue only.
    std::unique_ptr<CameraClipFile> file;
    // Set once the first picture is in the file; it decides whether the file is kept or removed at
    // the end.
    bool began = false;
    // Set by report(); tasks still queued behind a failure see it and do nothing.
    bool reported = false;
    // Guarded by m_mutex.
    bool ending = false;
    double endHostTime = 0;
    std::optional<Error> endError;
};

CameraClipRecorder::CameraClipRecorder(CameraClipSettings settings)
    : m_settings(std::move(settings))
    , m_queue(std::make_unique<SerialQueue>("quillet.camera-clip")) {}

CameraClipRecorder::~CameraClipRecorder() {
    {
        // The lock must be gone before the queue is joined below: the queued finish takes the same
        // mutex and would wait forever.
        std::lock_guard lock(m_mutex);
        if (m_current) {
            m_current->silent = true;
            endLocked(m_current, std::nullopt);
        }
    }
    // Runs what is queued, the finish included, and joins.
    m_queue.reset();
}

bool CameraClipRecorder::isRecording() const {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr;
}

void CameraClipRecorder::startRecording(const QString& path,
                                        std::shared_ptr<CameraClipDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    // Also true while the last clip is ending but not yet reported; the request is then ignored
    // and its delegate hears nothing.
    if (m_current) {
        return;
    }
    auto recording = std::make_shared<Recording>();
    recording->path = path;
    recording->delegate = std::move(delegate);
    m_current = recording;
    m_queue->post([this, recording] { create(recording); });
}

void CameraClipRecorder::stopRecording() {
    std::lock_guard lock(m_mutex);
    if (m_current) {
        endLocked(m_current, std::nullopt);
    }
}

void CameraClipRecorder::sourceEnded(const std::optional<Error>& error) {
    std::lock_guard lock(m_mutex);
    if (m_current) {
        endLocked(m_current, error);
    }
}

void CameraClipRecorder::endLocked(const std::shared_ptr<Recording>& recording,
                                   std::optional<Error> error) {
    // The first end wins: a device failure after stopRecording() changes neither the end time nor
    // the error, and finish is queued only once.
    if (recording->ending) {
        return;
    }
    recording->ending = true;
    // Taken now, not when the queue gets to finish(), so pictures still waiting do not lengthen
    // the clip.
    recording->endHostTime = HostClock::now();
    recording->endError = std::move(error);
    m_queue->post([this, recording] { finish(recording); });
}

bool CameraClipRecorder::wantsDecodedFrames(const CameraStreamInfo& stream) const {
    std::lock_guard lock(m_mutex);
    return m_current && !m_current->ending && !storesCompressedPackets(stream.parameters->codec_id);
}

void CameraClipRecorder::offer(const CameraSample& sample) {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<Recording> recording = m_current;
    if (!recording || recording->ending) {
        return;
    }
    // With 8 pictures waiting the ninth is dropped; at 30 pictures a second that is a delay of
    // about 0.27 s.
    if (recording->waiting >= kMostWaiting) {
        ++m_dropped;
        return;
    }
    ++recording->waiting;
    // Posted under the lock, so that no picture lands behind the finish.
    m_queue->post([this, recording, sample] {
        --recording->waiting;
        write(recording, sample);
    });
}

void CameraClipRecorder::create(const std::shared_ptr<Recording>& recording) {
    try {
        recording->file = std::make_unique<CameraClipFile>(recording->path, m_settings);
    } catch (...) {
        failNow(recording, Error::from(std::current_exception()));
    }
}

void CameraClipRecorder::write(const std::shared_ptr<Recording>& recording,
                               const CameraSample& sample) {
    if (!recording->file || recording->reported) {
        return;
    }
    try {
        if (recording->file->write(sample) && !recording->began) {
            recording->began = true;
            if (!recording->silent) {
                recording->delegate->clipDidBeginRecording(*this, recording->path,
                                                           *recording->file->firstHostTime());
            }
        }
    } catch (...) {
        // What reached the disk stays a playable fragmented file.
        const Error e = Error::from(std::current_exception());
        recording->file->abandon();
        recording->file.reset();
        failNow(recording, e);
    }
}

// Ends the recording from the queue itself. Setting `ending` stops further offers and keeps a
// later stop from queuing finish(); one already queued returns at once because the end is
// reported.
void CameraClipRecorder::failNow(const std::shared_ptr<Recording>& recording, const Error& error) {
    {
        std::lock_guard lock(m_mutex);
        recording->ending = true;
    }
    if (!recording->began) {
        recording->file.reset();
        ::unlink(QFile::encodeName(recording->path).constData());
    }
    report(recording, CameraClipEnd{error, false});
}

void CameraClipRecorder::finish(const std::shared_ptr<Recording>& recording) {
    if (recording->reported) {
        return;
    }
    double end = 0;
    std::optional<Error> error;
    {
        std::lock_guard lock(m_mutex);
        end = recording->endHostTime;
        error = recording->endError;
    }
    if (!recording->file || !recording->began) {
        // Nothing was recorded: no file is left behind.
        recording->file.reset();
        ::unlink(QFile::encodeName(recording->path).constData());
        report(recording,
               CameraClipEnd{error.value_or(cameraError(CameraErrorCode::noPicture)), false});
        return;
    }
    CameraClipEnd result{error, true};
    try {
        recording->file->finish(end);
    } catch (...) {
        result = CameraClipEnd{Error::from(std::current_exception()), false};
    }
    recording->file.reset();
    report(recording, result);
}

void CameraClipRecorder::report(const std::shared_ptr<Recording>& recording,
                                const CameraClipEnd& end) {
    recording->reported = true;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the delegate is called, and the call is made without the lock, so the
        // delegate can ask isRecording() and gets false.
        if (m_current == recording) {
            m_current.reset();
        }
    }
    if (!recording->silent) {
        recording->delegate->clipDidFinishRecording(*this, recording->path, end);
    }
    recording->delegate.reset();
}

} // namespace quillet::ffmpeg
