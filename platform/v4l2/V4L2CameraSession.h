#pragma once

#include "CameraInput.h"
#include "capture/CameraSession.h"
#include "platform/ffmpeg/CameraClipFile.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillet::ffmpeg {
class CameraClipRecorder;
}

namespace quillet::v4l2 {

// A camera session on libavdevice: a V4L2 device (or the synthetic camera)
// read on a capture thread of its own ("quillet.camera") that starts with
// startRunning and ends with stopRunning or when the device fails. Each
// picture is stamped with the host time the device took it, decoded only as
// far as someone needs it (the bubble's small picture, or raw pictures for a
// clip that encodes them), scaled for the preview on that thread and handed
// to the clip outputs, whose own queues write the files. Called on the main
// thread.
class V4L2CameraSession final : public CameraSession {
public:
    // `source` says what to open; it is asked at every start, so a camera
    // that was plugged in again is found at its new node. It throws a
    // camera Error when the device cannot be found or opened.
    V4L2CameraSession(CaptureDevice device, std::function<CameraSource()> source,
                      ffmpeg::CameraClipSettings clipSettings = {});
    ~V4L2CameraSession() override;

    const CaptureDevice& device() const override { return m_device; }
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_running; }
    void setPreviewOutput(std::shared_ptr<CameraPreviewOutput> output) override;
    std::shared_ptr<CameraClipOutput> makeClipOutput() override;

    // Pictures read from the device since the session was made.
    int64_t picturesRead() const { return m_pictures; }

private:
    void run(std::unique_ptr<CameraInput> input, std::unique_ptr<CameraDecoder> decoder);
    // The capture thread's loop, until stopped; throws what ended it.
    void readPictures(CameraInput& input, CameraDecoder& decoder);
    std::vector<std::shared_ptr<ffmpeg::CameraClipRecorder>> liveRecorders();

    const CaptureDevice m_device;
    const std::function<CameraSource()> m_source;
    const ffmpeg::CameraClipSettings m_clipSettings;

    std::mutex m_mutex;
    std::shared_ptr<CameraPreviewOutput> m_preview;
    std::vector<std::weak_ptr<ffmpeg::CameraClipRecorder>> m_recorders;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int64_t> m_pictures{0};
    std::thread m_thread;
};

} // namespace quillet::v4l2
