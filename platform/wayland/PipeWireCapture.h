#pragma once

#include "PipeWireHandles.h"
#include "base/Error.h"
#include "capture/PixelBuffer.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct spa_buffer;
struct spa_pod;

namespace quillet::wayland {

// The pointer as the stream's cursor metadata describes it, for drawing
// into frames ourselves.
struct PipeWireCursor {
    bool visible = false;
    QPoint position; // of the hotspot, in the buffer's pixels
    QPoint hotspot;
    QSize size;
    std::vector<uint32_t> image; // premultiplied, B G R A bytes in memory
    // Changes whenever the image or its place changes.
    uint64_t version = 0;
};

// Counts for benchmarks: pictures the compositor sent, and pictures taken.
struct PipeWireCounts {
    uint64_t pictures = 0;
    uint64_t taken = 0;
};

// One PipeWire video stream of a portal node: the connection over the
// portal's remote, format negotiation (shared memory BGRx, BGRA, RGBx, RGBA;
// linear DMA-BUF where offered), the crop and cursor metadata. It keeps the
// newest picture the compositor sent, without copying it, until a reader
// takes it. PipeWire calls it on its own thread loop; every public method may
// be called from any other thread.
class PipeWireCapture {
public:
    // Connects to `node` over the remote `fd`, which it takes over, asking
    // for at most `fps` pictures a second. Throws Error when PipeWire refuses.
    PipeWireCapture(int fd, uint32_t node, int fps = 60);
    ~PipeWireCapture();
    PipeWireCapture(const PipeWireCapture&) = delete;
    PipeWireCapture& operator=(const PipeWireCapture&) = delete;

    // Waits until the first picture has arrived (or the stream ended, or the
    // time is up) and answers its size in pixels.
    std::optional<QSize> waitForPicture(std::chrono::milliseconds timeout);

    // Called on PipeWire's thread after each new picture, cursor change and
    // at the end; the reader then looks. Replaces the last one; none stops.
    void setListener(std::function<void()> listener);
    // Asks the compositor for at most this many pictures a second (a new
    // format, unless it is the rate already asked); the newest picture stays.
    void limitRate(int fps);

    bool hasNewPicture() const;
    // Converts the newest picture into `frame` (scaled to its size) and
    // lets the compositor have the buffer back. Answers the part of the
    // buffer that was taken (the crop region of a window, in the buffer's
    // pixels), or none when no new picture arrived or it could not be read.
    // With a crop, only that part of the buffer is taken (an area of a
    // monitor): one conversion, of less of it.
    std::optional<QRect> takePicture(PixelBuffer& frame, const QRect& crop = {});
    // The newest picture converted into `frame` as takePicture would, but
    // left new: a still to choose an area on, the stream's first frame
    // still to come.
    std::optional<QRect> peekPicture(PixelBuffer& frame);
    // The cursor when it changed after `version`.
    std::optional<PipeWireCursor> cursorAfter(uint64_t version) const;
    // Why the stream ended; none while it runs.
    std::optional<Error> ended() const;
    // Ends it from outside (the desktop closed the sharing session).
    void endWith(const QString& reason) { end(reason); }
    PipeWireCounts counts() const;

private:
    static void onStateChanged(void* self, int old, int state, const char* error);
    static void onParamChanged(void* self, uint32_t id, const spa_pod* param);
    static void onProcess(void* self);
    static void onRemoveBuffer(void* self, pw_buffer* buffer);
    static void onGlobalRemoved(void* self, uint32_t id);
    static void onCoreError(void* self, uint32_t id, int seq, int res, const char* message);

    void open(int fd);
    void teardown();
    void process();
    std::optional<QRect> copyBuffer(pw_buffer* buffer, PixelBuffer& frame,
                                    const QRect& crop = {}) const;
    void readCursor(spa_buffer* buffer);
    void end(const QString& reason);
    void notify();

    ThreadLoopPtr m_loop;
    ContextPtr m_context;
    CorePtr m_core;
    StreamPtr m_stream;
    RegistryPtr m_registry;
    ListenerHook m_registryHook;
    ListenerHook m_coreHook;
    ListenerHook m_streamHook;

    // PipeWire's thread, or the loop's lock held.
    uint32_t m_node = 0;
    int m_rate = 60;
    pw_buffer* m_held = nullptr;
    // The held picture, copied when its buffer went away first.
    std::unique_ptr<PixelBuffer> m_saved;
    QRect m_savedArea;
    uint32_t m_format = 0;
    QSize m_size;
    bool m_streaming = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_newPicture = false;
    std::optional<QSize> m_firstPicture;
    PipeWireCursor m_cursor;
    std::optional<Error> m_ended;
    std::function<void()> m_listener;
    PipeWireCounts m_counts;
};

} // namespace quillet::wayland
