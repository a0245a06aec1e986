#pragma once

#include "CameraClipFile.h"
#include "CameraSample.h"
#include "base/SerialQueue.h"
#include "capture/CameraClipOutput.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quillet::ffmpeg {

// The clip output of a camera session. The session offers it every picture
// on its capture thread; while a clip records, the pictures are written on
// the output's own queue ("quillet.camera-clip"), which also reports to the
// delegate. A queue that falls behind drops pictures instead of holding the
// camera up. startRecording, stopRecording and destruction come from one
// thread (the main thread); offer and sourceEnded from the capture thread.
class CameraClipRecorder final : public CameraClipOutput {
public:
    explicit CameraClipRecorder(CameraClipSettings settings = {});
    // Completes a clip still recording (waiting for its file) and tells no one.
    ~CameraClipRecorder() override;

    void startRecording(const QString& path, std::shared_ptr<CameraClipDelegate> delegate) override;
    void stopRecording() override;
    bool isRecording() const override;

    // Whether the session must decode its pictures for this output now:
    // only while a clip records pictures that are encoded, not stored.
    bool wantsDecodedFrames(const CameraStreamInfo& stream) const;
    void offer(const CameraSample& sample);
    // The session stopped (no error) or its device failed: a clip recording
    // ends here as if stopped, carrying the error.
    void sourceEnded(const std::optional<Error>& error);

    // Pictures left out because the queue was full, over this output's life.
    int64_t droppedFrames() const { return m_dropped; }

private:
    struct Recording;

    void create(const std::shared_ptr<Recording>& recording);
    void write(const std::shared_ptr<Recording>& recording, const CameraSample& sample);
    void finish(const std::shared_ptr<Recording>& recording);
    void endLocked(const std::shared_ptr<Recording>& recording, std::optional<Error> error);
    void failNow(const std::shared_ptr<Recording>& recording, const Error& error);
    void report(const std::shared_ptr<Recording>& recording, const CameraClipEnd& end);

    const CameraClipSettings m_settings;
    mutable std::mutex m_mutex;
    std::shared_ptr<Recording> m_current;
    std::atomic<int64_t> m_dropped{0};
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quillet::ffmpeg
