#include "EncoderInput.h"

#include "FFmpegError.h"
#include "base/LastRelease.h"

#include <QCoreApplication>

namespace quillet::ffmpeg {

EncoderInput::EncoderInput(std::shared_ptr<WriterShared> shared, size_t capacity)
    : m_queue(capacity)
    , m_shared(std::move(shared)) {}

EncoderInput::~EncoderInput() {
    cancel();
    join();
}

void EncoderInput::setExpectsMediaDataInRealTime(bool realTime) {
    m_realTime = realTime;
    if (realTime) {
        m_shared->clock().setRealTime(true);
    }
}

bool EncoderInput::isReadyForMoreMediaData() const {
    return m_shared->writing() && !m_finished && m_queue.hasRoom();
}

bool EncoderInput::append(const SampleBuffer& sample) {
    if (!m_shared->writing() || m_finished) {
        return false;
    }
    if (!m_shared->sessionStart()) {
        m_shared->fail(mediaError(QCoreApplication::translate(
            "EncoderInput", "A sample arrived before the recording session started.")));
        return false;
    }
    QString problem = problemWith(sample);
    if (!problem.isEmpty()) {
        m_shared->fail(mediaError(problem));
        return false;
    }
    return m_queue.push(sample);
}

bool EncoderInput::waitUntilReady(std::chrono::steady_clock::time_point deadline) {
    return m_queue.waitForRoom(deadline) && isReadyForMoreMediaData();
}

void EncoderInput::markAsFinished() {
    m_finished = true;
    m_queue.close();
}

void EncoderInput::start() {
    m_thread = std::thread([this] {
        // Whatever stops an encoder fails the writer with its text.
        try {
            run();
        } catch (...) {
            m_shared->fail(Error::from(std::current_exception()));
        }
    });
}

void EncoderInput::join() {
    joinOrHandToMain(m_thread);
}

void EncoderInput::cancel() {
    m_finished = true;
    m_queue.cancel();
}

} // namespace quillet::ffmpeg
