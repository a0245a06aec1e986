/*
 * Collects what a camera output reports on its own thread and lets a test thread wait for it. One
 * class keeps the begin and end of a clip recording, the other the host time of each numbered
 * preview picture. In both, the callbacks write under a mutex and notify a condition variable, and
 * the waiting calls sleep on it until their condition holds or a time limit passes. Nothing is
 * ever reset, so a fresh object is needed for each recording.
 */
#pragma once

#include "capture/CameraClipOutput.h"
#include "capture/CameraPreviewOutput.h"
#include "platform/v4l2/SyntheticCamera.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace quillet::test {

// What one recording of a clip output reported, from the output's thread.
class ClipEvents : public CameraClipDelegate {
public:
    void clipDidBeginRecording(CameraClipOutput&, const QString&, double hostTime) override {
        std::lock_guard lock(m_mutex);
        ++m_begins;
        m_began = hostTime;
        m_changed.notify_all();
    }
    void clipDidFinishRecording(CameraClipOutput&, const QString&,
                                const CameraClipEnd& end) override {
        std::lock_guard lock(m_mutex);
        ++m_finishes;
        m_end = end;
        m_changed.notify_all();
    }

    std::optional<double> waitForBegin(std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        // An end also wakes the wait, so a recording that fails before its first picture returns
        // null at once and does not use up the limit.
        m_changed.wait_for(lock, limit, [&] { return m_began || m_end; });
        return m_began;
    }
    std::optional<CameraClipEnd> waitForEnd(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_end.has_value(); });
        return m_end;
    }
    // A count and not a flag, so a test can notice a callback that came twice.
    int begins() const {
        std::lock_guard lock(m_mutex);
        return m_begins;
    }
    int finishes() const {
        std::lock_guard lock(m_mutex);
        return m_finishes;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<double> m_began;
    std::optional<CameraClipEnd> m_end;
    int m_begins = 0;
    int m_finishes = 0;
};

// Reads the synthetic camera's frame number off every preview picture, and
// remembers when each was taken.
class PreviewLog : public CameraPreviewOutput {
public:
    explicit PreviewLog(QSize size = {640, 360})
        : m_size(size) {}

    QSize previewPixelSize() const override { return m_size; }
    void didOutputPreviewFrame(const CameraPreviewFrame& frame) override {
        const PixelBuffer& p = *frame.pixels;
        // Green of BGRA: the cells are black or white.
        const int counter = v4l2::readSyntheticCounter(
            QSize(p.width(), p.height()), [&](int x, int y) { return int(p.row(y)[x * 4 + 1]); });
        std::lock_guard lock(m_mutex);
        // A number seen again replaces the earlier time, so the map can hold fewer entries than
        // m_pictures counts.
        m_taken[counter] = frame.hostTime;
        ++m_pictures;
        m_changed.notify_all();
    }

    // Waits until `more` pictures have come after this call.
    bool waitForPictures(int more, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        // The target is fixed under the lock: with 12 pictures already in and 3 more wanted, the
        // wait ends at 15.
        const int64_t target = m_pictures + more;
        return m_changed.wait_for(lock, limit, [&] { return m_pictures >= target; });
    }
    std::optional<double> takenAt(int counter) const {
        std::lock_guard lock(m_mutex);
        auto found = m_taken.find(counter);
        if (found == m_taken.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    const QSize m_size;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, double> m_taken;
    int64_t m_pictures = 0;
};

} // namespace quillet::test
