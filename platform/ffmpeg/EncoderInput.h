#pragma once

#include "SampleQueue.h"
#include "WriterShared.h"
#include "capture/MovieFileWriter.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace quillet::ffmpeg {

// One input of the FFmpeg writer: appends go into a small bounded queue that
// the input's own encoder thread drains.
class EncoderInput : public MovieWriterInput {
public:
    EncoderInput(std::shared_ptr<WriterShared> shared, size_t capacity);
    ~EncoderInput() override;

    void setExpectsMediaDataInRealTime(bool realTime) override;
    bool isReadyForMoreMediaData() const override;
    bool append(const SampleBuffer& sample) override;
    void markAsFinished() override;
    // Waits until ready for more, or until the deadline; true when ready.
    bool waitUntilReady(std::chrono::steady_clock::time_point deadline);

    // The writer's side. open() runs before the file header is written and
    // adds the track; throws Error.
    virtual void open() = 0;
    void start();
    // Waits for the thread to write out everything queued.
    void join();
    // Stops at once; queued samples are dropped.
    void cancel();
    bool realTime() const { return m_realTime; }
    // Whether any real sample (not filler) reached the encoder.
    bool hasSamples() const { return m_hasSamples; }
    bool added() const { return m_added; }
    void setAdded() { m_added = true; }
    const WriterShared* owner() const { return m_shared.get(); }

protected:
    // Empty when the sample can be taken, else why not.
    virtual QString problemWith(const SampleBuffer& sample) const = 0;
    virtual void run() = 0;

    SampleQueue m_queue;
    std::shared_ptr<WriterShared> m_shared;
    std::atomic<bool> m_hasSamples{false};

private:
    std::atomic<bool> m_realTime{false};
    std::atomic<bool> m_finished{false};
    bool m_added = false;
    std::thread m_thread;
};

} // namespace quillet::ffmpeg
