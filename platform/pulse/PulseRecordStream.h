#pragma once

#include "PulseConnection.h"

#include <QString>
#include <functional>
#include <memory>

namespace quillet::pulse {

// One recording stream of 32-bit float samples from a source. Each run of
// samples is stamped with the host time at which its first frame was
// captured: what the buffers still hold is subtracted from the moment it is
// read.
class PulseRecordStream {
public:
    // On the connection's loop thread, with its lock held.
    using Handler = std::function<void(const float* samples, int frames, double hostTime)>;
    using FailureHandler = std::function<void(const QString& reason)>;

    // `source` empty: the server's default source. Waits until the stream
    // records; throws Error with the server's reason otherwise.
    PulseRecordStream(PulseConnection& connection, const QString& source, int rate, int channels,
                      const char* name, Handler samples, FailureHandler failed);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Under the connection's lock. A corked stream records nothing. Corking
    // waits until everything captured before `from` (host time) has been
    // read, so nothing of it is lost.
    void cork(double from);
    void uncork();

private:
    static void readable(pa_stream* stream, size_t bytes, void* self);
    static void stateChanged(pa_stream* stream, void* self);

    struct StreamDeleter {
        void operator()(pa_stream* stream) const noexcept {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    };

    PulseConnection& m_connection;
    int m_rate;
    int m_channels;
    Handler m_samples;
    FailureHandler m_failed;
    std::unique_ptr<pa_stream, StreamDeleter> m_stream;
    bool m_recording = false;
    void setCorked(bool corked);

    bool m_corked = false;
    double m_corkFrom = -1; // a cork waiting for the sound up to then
    double m_nextTime = -1;
};

} // namespace quillet::pulse
