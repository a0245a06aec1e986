/*
 * Publishes a PipeWire output stream whose buffers are filled with a single colour. The
 * constructor connects the stream on a thread loop of its own, and State holds everything shared
 * with the callbacks that run there. send() stores a colour and triggers a cycle, which ends in
 * onProcess(); resize() offers a new format, and onParamChanged() then asks for buffers to fit
 * what was agreed. Methods that touch the live stream hold the loop's lock, while the node id is
 * atomic and read without it.
 */
#include "TestVideoSource.h"

#include "platform/wayland/PipeWireHandles.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <cstring>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <thread>

namespace quillet::test {

using namespace quillet::wayland;

struct TestVideoSource::State {
    // Declared in the order of creation; end() releases them in reverse, since each depends on
    // those before it.
    ThreadLoopPtr loop;
    ContextPtr context;
    CorePtr core;
    StreamPtr stream;
    ListenerHook hook;
    QSize size;
    uint32_t colour = 0xff000000;
    std::atomic<uint32_t> node{SPA_ID_INVALID};

    // The returned pod lies in the builder's storage, which must outlive its use. Size and rate
    // are single values, not ranges, so a consumer can't negotiate another size.
    const spa_pod* format(spa_pod_builder& b) const {
        spa_rectangle rect{uint32_t(size.width()), uint32_t(size.height())};
        spa_fraction rate{30, 1};
        return static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
            SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&rect),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    }

    static void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* s = static_cast<State*>(data);
        // A null param means the format was cleared, so there is nothing to size buffers for.
        if (id != SPA_PARAM_Format || !param) {
            return;
        }
        spa_video_info_raw info{};
        spa_format_video_raw_parse(param, &info);
        // BGRx takes 4 bytes a pixel: 640x400 gives a stride of 2560 and buffers of 1,024,000
        // bytes.
        const int stride = int(info.size.width) * 4;
        uint8_t storage[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * int(info.size.height)),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)))};
        pw_stream_update_params(s->stream.get(), params, 1);
    }

    static void onProcess(void* data) {
        auto* s = static_cast<State*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(s->stream.get());
        // No buffer is free, so this picture is dropped.
        if (!b) {
            return;
        }
        spa_data& d = b->buffer->datas[0];
        if (d.data) {
            const int stride = s->size.width() * 4;
            auto* pixels = static_cast<uint32_t*>(d.data);
            // Limited by the buffer's capacity, because after resize() `size` may already be
            // larger than the buffers in use. A 1,024,000-byte buffer takes 256,000 pixels even if
            // 800x600 would need 480,000.
            const size_t count =
                std::min<size_t>(d.maxsize / 4, size_t(stride / 4) * s->size.height());
            std::fill(pixels, pixels + count, s->colour);
            d.chunk->offset = 0;
            d.chunk->stride = stride;
            d.chunk->size = uint32_t(count * 4);
        }
        // Queued even when it was not filled, or the stream would run out of buffers.
        pw_stream_queue_buffer(s->stream.get(), b);
    }

    static void onState(void* data, pw_stream_state, pw_stream_state, const char*) {
        auto* s = static_cast<State*>(data);
        s->node = pw_stream_get_node_id(s->stream.get());
    }
};

TestVideoSource::TestVideoSource(QSize size)
    : m_state(std::make_unique<State>()) {
    pw_init(nullptr, nullptr);
    State& s = *m_state;
    s.size = size;
    s.loop.reset(pw_thread_loop_new("test-video-source", nullptr));
    s.context.reset(pw_context_new(pw_thread_loop_get_loop(s.loop.get()), nullptr, 0));
    pw_thread_loop_start(s.loop.get());
    // The loop's thread is already running, so the rest of the setup is done under its lock.
    LoopLock lock(s.loop.get());
    s.core.reset(pw_context_connect(s.context.get(), nullptr, 0));
    // Without a PipeWire server the stream stays null, which makes ok() false and send() and
    // resize() do nothing.
    if (!s.core) {
        return;
    }
    s.stream.reset(pw_stream_new(s.core.get(), "Quillet test source",
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                   PW_KEY_MEDIA_TYPE, "Video", nullptr)));
    // Static because the listener keeps a pointer to this table beyond the constructor.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &State::onState;
        e.param_changed = &State::onParamChanged;
        e.process = &State::onProcess;
        return e;
    }();
    pw_stream_add_listener(s.stream.get(), s.hook.get(), &events, &s);
    uint8_t storage[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[] = {s.format(b)};
    // DRIVER lets this stream start graph cycles itself, which send() relies on. MAP_BUFFERS
    // provides the mapped memory that onProcess() writes to.
    pw_stream_connect(s.stream.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params,
                      1);
}

TestVideoSource::~TestVideoSource() {
    end();
}

bool TestVideoSource::ok() const {
    // Waits up to 2 seconds (100 times 20 ms) for onState() to store the id, without the lock, so
    // the loop can run its callbacks.
    for (int i = 0; i < 100 && m_state->stream && m_state->node == SPA_ID_INVALID; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_state->stream && m_state->node != SPA_ID_INVALID;
}

uint32_t TestVideoSource::node() const {
    return m_state->node;
}

void TestVideoSource::send(QColor colour) {
    if (!m_state->stream) {
        return;
    }
    LoopLock lock(m_state->loop.get());
    // The value is 0xffRRGGBB, which a little-endian machine stores as B, G, R, x: red is
    // 0xffff0000, in memory 00 00 ff ff.
    m_state->colour = colour.rgb() | 0xff000000u;
    pw_stream_trigger_process(m_state->stream.get());
}

// Sends no picture itself; the new size shows from a later send().
void TestVideoSource::resize(QSize size) {
    if (!m_state->stream) {
        return;
    }
    LoopLock lock(m_state->loop.get());
    m_state->size = size;
    uint8_t storage[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[] = {m_state->format(b)};
    pw_stream_update_params(m_state->stream.get(), params, 1);
}

// May be called again, as the destructor does: the loop is null after the first time. node() keeps
// its last id.
void TestVideoSource::end() {
    State& s = *m_state;
    if (!s.loop) {
        return;
    }
    // Stopping waits for the loop's thread to finish, so the lock must not be held here.
    // Afterwards no callback can run while the objects are released.
    pw_thread_loop_stop(s.loop.get());
    s.hook.remove();
    s.stream.reset();
    s.core.reset();
    s.context.reset();
    s.loop.reset();
}

} // namespace quillet::test
