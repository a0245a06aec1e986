#include "LinuxCaptureStream.h"

#include "base/Awaitables.h"
#include "platform/pulse/PulseAudioCapture.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace quillet {

namespace {

Error streamError(const QString& description) {
    return Error(QStringLiteral("CaptureStream"), 1, description);
}

// A screen sample waits on its queue at most this long behind the capture;
// later frames wait for the receiver instead of piling up.
constexpr int maxPendingFrames = 3;

pulse::SoundSettings soundSettings(const StreamConfiguration& c) {
    return {c.capturesAudio, c.captureMicrophone, c.microphoneCaptureDeviceID, c.sampleRate,
            c.channelCount};
}

} // namespace

// What the capture threads hand their samples to. Shared with the jobs on the
// outputs' queues, which may run after the stream is gone and then do nothing.
class LinuxCaptureStream::Delivery {
public:
    Delivery(CaptureStream* stream, StreamDelegate* delegate)
        : m_stream(stream)
        , m_delegate(delegate) {}

    void add(std::shared_ptr<StreamOutput> output, StreamOutputType type, SerialQueue& queue) {
        std::lock_guard lock(m_outputsMutex);
        for (const Entry& e : m_outputs) {
            if (e.output == output && e.type == type) {
                throw streamError(QCoreApplication::translate(
                    "LinuxCaptureStream", "The output was already added for that kind of sample."));
            }
        }
        m_outputs.push_back({std::move(output), type, &queue});
    }

    void setDelivering(bool on) {
        std::shared_lock lock(m_gate);
        m_delivering = on && m_stream != nullptr;
    }

    // False when the screen's receivers are behind: the frame is not taken.
    bool deliver(StreamOutputType type, SampleBuffer&& sample) {
        if (!m_delivering) {
            return true;
        }
        if (type == StreamOutputType::screen && m_pendingFrames.load() >= maxPendingFrames) {
            return false;
        }
        std::vector<Entry> targets;
        {
            std::lock_guard lock(m_outputsMutex);
            for (const Entry& e : m_outputs) {
                if (e.type == type) {
                    targets.push_back(e);
                }
            }
        }
        auto shared = std::make_shared<const SampleBuffer>(std::move(sample));
        for (Entry& target : targets) {
            if (type == StreamOutputType::screen) {
                ++m_pendingFrames;
            }
            target.queue->post(
                [self = m_self.lock(), output = std::move(target.output), shared, type] {
                    if (!self) {
                        return;
                    }
                    {
                        std::shared_lock lock(self->m_gate);
                        if (self->m_stream) {
                            output->didOutputSample(*self->m_stream, *shared, type);
                        }
                    }
                    if (type == StreamOutputType::screen) {
                        --self->m_pendingFrames;
                    }
                });
        }
        return true;
    }

    // The stream ended by itself: told once, and nothing more is delivered.
    void fail(const Error& error) {
        if (m_ended.exchange(true)) {
            return;
        }
        m_delivering = false;
        std::shared_lock lock(m_gate);
        if (m_stream && m_delegate) {
            m_delegate->streamDidStopWithError(*m_stream, error);
        }
    }

    // The stream is going away; jobs still queued find it gone.
    void detach() {
        std::unique_lock lock(m_gate);
        m_stream = nullptr;
        m_delivering = false;
    }

    static std::shared_ptr<Delivery> make(CaptureStream* stream, StreamDelegate* delegate) {
        auto d = std::make_shared<Delivery>(stream, delegate);
        d->m_self = d;
        return d;
    }

private:
    struct Entry {
        std::shared_ptr<StreamOutput> output;
        StreamOutputType type;
        SerialQueue* queue;
    };
    std::weak_ptr<Delivery> m_self;
    std::shared_mutex m_gate;
    CaptureStream* m_stream;
    StreamDelegate* m_delegate;
    std::mutex m_outputsMutex;
    std::vector<Entry> m_outputs;
    std::atomic<bool> m_delivering = false;
    std::atomic<bool> m_ended = false;
    std::atomic<int> m_pendingFrames = 0;
};

// The capture itself, shared with the background jobs that start, update and
// stop it, so that none of them depends on the stream object still existing.
class LinuxCaptureStream::Engine {
public:
    Engine(std::unique_ptr<ScreenSource> screen, StreamConfiguration configuration,
           std::shared_ptr<Delivery> delivery)
        : m_screen(std::move(screen))
        , m_configuration(std::move(configuration))
        , m_delivery(std::move(delivery)) {}

    void start() {
        std::lock_guard lock(m_control);
        if (m_state == State::running) {
            throw streamError(QCoreApplication::translate("LinuxCaptureStream",
                                                          "The stream is already capturing."));
        }
        if (m_state == State::stopped) {
            throw streamError(QCoreApplication::translate(
                "LinuxCaptureStream", "The stream has stopped and cannot start again."));
        }
        std::weak_ptr<Delivery> weak = m_delivery;
        auto failed = [weak](const Error& error) {
            if (auto d = weak.lock()) {
                d->fail(error);
            }
        };
        auto sound = std::make_unique<pulse::PulseAudioCapture>(
            [weak](StreamOutputType type, SampleBuffer&& sample) {
                if (auto d = weak.lock()) {
                    d->deliver(type, std::move(sample));
                }
            },
            failed);
        m_delivery->setDelivering(true);
        try {
            sound->apply(soundSettings(m_configuration));
            m_screen->start(
                [weak](SampleBuffer&& frame) {
                    auto d = weak.lock();
                    return !d || d->deliver(StreamOutputType::screen, std::move(frame));
                },
                failed);
        } catch (...) {
            m_delivery->setDelivering(false);
            sound->stop();
            m_state = State::stopped;
            throw;
        }
        m_sound = std::move(sound);
        m_state = State::running;
    }

    void update(const StreamConfiguration& configuration) {
        std::lock_guard lock(m_control);
        if (m_state == State::stopped) {
            throw streamError(
                QCoreApplication::translate("LinuxCaptureStream", "The stream has stopped."));
        }
        if (m_state == State::running) {
            // Either may refuse. One input changes at a time, so whichever
            // refuses was asked for the change and the other for nothing new.
            m_screen->update(ScreenSettings::from(configuration));
            m_sound->apply(soundSettings(configuration));
        }
        m_configuration = configuration;
    }

    void stop() {
        std::lock_guard lock(m_control);
        m_delivery->setDelivering(false);
        m_screen->stop();
        if (m_sound) {
            m_sound->stop();
        }
        m_sound.reset();
        // Also from idle: a start job still waiting to run must not begin a
        // capture nobody will stop.
        m_state = State::stopped;
    }

private:
    enum class State { idle, running, stopped };
    std::mutex m_control;
    std::unique_ptr<ScreenSource> m_screen;
    StreamConfiguration m_configuration;
    std::shared_ptr<Delivery> m_delivery;
    State m_state = State::idle;
    std::unique_ptr<pulse::PulseAudioCapture> m_sound;
};

void LinuxCaptureStream::validate(const StreamConfiguration& c) {
    if (c.width <= 0 || c.height <= 0 || c.width > 16384 || c.height > 16384) {
        throw streamError(
            QCoreApplication::translate("LinuxCaptureStream",
                                        "The stream cannot deliver frames of %1 × %2 pixels.")
                .arg(c.width)
                .arg(c.height));
    }
    if (!c.minimumFrameInterval.isValid() || c.minimumFrameInterval.value() <= 0) {
        throw streamError(QCoreApplication::translate(
            "LinuxCaptureStream", "The stream needs a frame interval above zero."));
    }
    if (c.sampleRate < 8000 || c.sampleRate > 192000 || c.channelCount < 1 || c.channelCount > 8) {
        throw streamError((c.channelCount == 1
                               ? QCoreApplication::translate(
                                     "LinuxCaptureStream",
                                     "The stream cannot record sound at %1 Hz with 1 channel.")
                               : QCoreApplication::translate(
                                     "LinuxCaptureStream",
                                     "The stream cannot record sound at %1 Hz with %n channels.",
                                     nullptr, c.channelCount))
                              .arg(c.sampleRate));
    }
}

LinuxCaptureStream::LinuxCaptureStream(std::unique_ptr<ScreenSource> screen,
                                       const StreamConfiguration& configuration,
                                       StreamDelegate* delegate) {
    validate(configuration);
    if (!screen) {
        throw streamError(QCoreApplication::translate("LinuxCaptureStream",
                                                      "The stream has no screen to capture."));
    }
    m_delivery = Delivery::make(this, delegate);
    m_engine = std::make_shared<Engine>(std::move(screen), configuration, m_delivery);
}

LinuxCaptureStream::~LinuxCaptureStream() {
    m_delivery->detach();
    m_engine->stop();
}

void LinuxCaptureStream::addStreamOutput(std::shared_ptr<StreamOutput> output,
                                         StreamOutputType type, SerialQueue& queue) {
    if (!output) {
        throw streamError(
            QCoreApplication::translate("LinuxCaptureStream", "A stream output is missing."));
    }
    m_delivery->add(std::move(output), type, queue);
}

namespace {
// The frame owns the job, so the task stays valid whatever happens to the
// stream before it is awaited.
Task<void> runInBackground(std::function<void()> job) {
    co_await inBackground(std::move(job));
}
} // namespace

Task<void> LinuxCaptureStream::startCapture() {
    return runInBackground([engine = m_engine] { engine->start(); });
}

Task<void> LinuxCaptureStream::stopCapture() {
    return runInBackground([engine = m_engine] { engine->stop(); });
}

Task<void> LinuxCaptureStream::updateConfiguration(const StreamConfiguration& configuration) {
    return runInBackground([engine = m_engine, configuration] {
        validate(configuration);
        engine->update(configuration);
    });
}

} // namespace quillet
