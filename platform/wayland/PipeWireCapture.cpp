#include "PipeWireCapture.h"

#include "platform/screen/FrameConversion.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <libyuv/convert_argb.h>
#include <linux/dma-buf.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quillet::wayland {

namespace {

Error pipeWireError(const QString& description) {
    return Error(QStringLiteral("CaptureStream"), 1, description);
}

// Each of these has four bytes to a pixel, which the stride and offset sums in copyBuffer() rely
// on. The DMA-BUF offers use the same list.
constexpr uint32_t shmFormats[] = {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA};
constexpr uint64_t linearModifier = 0; // DRM_FORMAT_MOD_LINEAR
// Longest side of a cursor image that is kept; a larger bitmap is cropped to its top left corner,
// not scaled.
constexpr int maxCursor = 256;

// The format names give the byte order in memory. Frames here hold B, G, R, A bytes, so the
// formats that start with R need red and blue exchanged.
bool swapsRedBlue(uint32_t format) {
    return format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA;
}

// One format offer: video/raw in `format` of any size, at most `fps`
// pictures a second, with the linear modifier when `dmabuf`.
const spa_pod* formatOffer(spa_pod_builder& b, uint32_t format, int fps, bool dmabuf) {
    spa_rectangle defSize{1920, 1080};
    spa_rectangle minSize{1, 1};
    spa_rectangle maxSize{16384, 16384};
    spa_fraction zero{0, 1};
    spa_fraction defRate{uint32_t(fps), 1};
    spa_fraction minRate{1, 1};
    spa_pod_frame frame;
    spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), 0);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_format, SPA_POD_Id(format), 0);
    if (dmabuf) {
        // Mandatory means that a source which knows no modifiers cannot match this offer, and
        // falls through to one made without a modifier.
        spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY);
        spa_pod_builder_long(&b, int64_t(linearModifier));
    }
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_size,
                        SPA_POD_CHOICE_RANGE_Rectangle(&defSize, &minSize, &maxSize), 0);
    // Compositors send a variable rate (0/1); other sources say theirs.
    spa_fraction fastest{1000, 1};
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_framerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&zero, &zero, &fastest), 0);
    // The three values are the default, the least and the greatest: with fps 60 the source may
    // settle on a limit between 1 and 60, and prefers 60.
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_maxFramerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&defRate, &minRate, &defRate), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame));
}

// Offers stand in order of preference: the four formats as DMA-BUF, then the same four in shared
// memory. The pods lie in the builder's storage, so that storage must live until the stream call
// has read them.
std::vector<const spa_pod*> formatOffers(spa_pod_builder& b, int fps) {
    std::vector<const spa_pod*> offers;
    for (bool dmabuf : {true, false}) {
        for (uint32_t format : shmFormats) {
            offers.push_back(formatOffer(b, format, fps, dmabuf));
        }
    }
    return offers;
}

// Tells a picture from a buffer that brings only metadata, such as a cursor move, whose chunk is
// empty. A DMA-BUF passes without a mapped address, because copyBuffer() maps it when it is read.
bool hasPixels(const spa_buffer* buffer) {
    if (!buffer || buffer->n_datas < 1) {
        return false;
    }
    const spa_data& d = buffer->datas[0];
    if (!d.chunk || d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
        return false;
    }
    auto* header = static_cast<spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) {
        return false;
    }
    return d.data != nullptr || d.type == SPA_DATA_DmaBuf;
}

// A DMA-BUF plane mapped for reading, synced with the device for the scope.
class MappedDmaBuf {
public:
    // The descriptor stays the buffer's own and is not closed here. When the mapping fails, data()
    // is null and the destructor has nothing to undo.
    MappedDmaBuf(int fd, size_t size)
        : m_fd(fd)
        , m_size(size) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            return;
        }
        m_data = static_cast<const uint8_t*>(p);
        // The start and end calls bracket the reading, so that the processor sees what the device
        // wrote; the end must come before the unmapping.
        dma_buf_sync sync{DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ};
        ::ioctl(m_fd, DMA_BUF_IOCTL_SYNC, &sync);
    }
    ~MappedDmaBuf() {
        if (m_data) {
            dma_buf_sync sync{DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ};
            ::ioctl(m_fd, DMA_BUF_IOCTL_SYNC, &sync);
            ::munmap(const_cast<uint8_t*>(m_data), m_size);
        }
    }
    MappedDmaBuf(const MappedDmaBuf&) = delete;
    MappedDmaBuf& operator=(const MappedDmaBuf&) = delete;
    const uint8_t* data() const { return m_data; }

private:
    int m_fd;
    size_t m_size;
    const uint8_t* m_data = nullptr;
};

} // namespace

PipeWireCapture::PipeWireCapture(int fd, uint32_t node, int fps)
    : m_node(node)
    , m_rate(fps > 0 ? fps : 60) {
    try {
        open(fd);
    } catch (...) {
        // The loop's thread must stop before what it runs goes away.
        teardown();
        throw;
    }
}

void PipeWireCapture::open(int fd) {
    pw_init(nullptr, nullptr);
    m_loop.reset(pw_thread_loop_new("quillet-pipewire", nullptr));
    if (!m_loop) {
        ::close(fd);
        throw pipeWireError(
            QCoreApplication::translate("PipeWireCapture", "PipeWire could not start its thread."));
    }
    m_context.reset(pw_context_new(pw_thread_loop_get_loop(m_loop.get()), nullptr, 0));
    if (!m_context) {
        ::close(fd);
        throw pipeWireError(
            QCoreApplication::translate("PipeWireCapture", "PipeWire could not start."));
    }
    if (pw_thread_loop_start(m_loop.get()) < 0) {
        ::close(fd);
        throw pipeWireError(
            QCoreApplication::translate("PipeWireCapture", "PipeWire could not start its thread."));
    }
    LoopLock lock(m_loop.get());
    m_core.reset(pw_context_connect_fd(m_context.get(), fd, nullptr, 0));
    if (!m_core) {
        throw pipeWireError(QCoreApplication::translate(
            "PipeWireCapture", "Could not connect to PipeWire for the shared screen."));
    }
    static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = &PipeWireCapture::onCoreError;
        return e;
    }();
    pw_core_add_listener(m_core.get(), m_coreHook.get(), &coreEvents, this);

    // A node that goes away (a closed window) leaves the stream merely
    // paused: its removal from the registry is what ends the capture.
    m_registry.reset(pw_core_get_registry(m_core.get(), PW_VERSION_REGISTRY, 0));
    if (m_registry) {
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global_remove = &PipeWireCapture::onGlobalRemoved;
            return e;
        }();
        pw_registry_add_listener(m_registry.get(), m_registryHook.get(), &registryEvents, this);
    }

    m_stream.reset(
        pw_stream_new(m_core.get(), "Quillet screen",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
    if (!m_stream) {
        throw pipeWireError(
            QCoreApplication::translate("PipeWireCapture", "PipeWire could not make a stream."));
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = [](void* self, pw_stream_state old, pw_stream_state state,
                             const char* error) {
            onStateChanged(self, int(old), int(state), error);
        };
        e.param_changed = &PipeWireCapture::onParamChanged;
        e.remove_buffer = &PipeWireCapture::onRemoveBuffer;
        e.process = &PipeWireCapture::onProcess;
        return e;
    }();
    pw_stream_add_listener(m_stream.get(), m_streamHook.get(), &streamEvents, this);

    uint8_t storage[4096];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    std::vector<const spa_pod*> offers = formatOffers(b, m_rate);
    const int connected =
        pw_stream_connect(m_stream.get(), PW_DIRECTION_INPUT, m_node,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          offers.data(), uint32_t(offers.size()));
    if (connected < 0) {
        throw pipeWireError(
            QCoreApplication::translate("PipeWireCapture",
                                        "Could not connect to the shared screen's stream (%1).")
                .arg(QString::fromLocal8Bit(strerror(-connected))));
    }
}

PipeWireCapture::~PipeWireCapture() {
    teardown();
}

// Copes with a half-built capture, since open() may fail at several points. Stopping the loop
// joins its thread, so no callback runs afterwards and the rest needs no lock; the caller must not
// hold the loop's lock here, or the join would never finish.
void PipeWireCapture::teardown() {
    if (m_loop) {
        pw_thread_loop_stop(m_loop.get());
    }
    // The stream before the core before the context before the loop.
    if (m_stream && m_held) {
        // A held buffer belongs to the stream, so it can be given back only while the stream
        // exists.
        pw_stream_queue_buffer(m_stream.get(), m_held);
    }
    m_held = nullptr;
    // Each hook is unlinked before its object is destroyed. The stream's destruction therefore
    // calls no onRemoveBuffer() on a capture that is being taken apart.
    m_streamHook.remove();
    m_stream.reset();
    m_registryHook.remove();
    m_registry.reset();
    m_coreHook.remove();
    m_core.reset();
    m_context.reset();
    m_loop.reset();
}

void PipeWireCapture::onStateChanged(void* self, int, int state, const char* error) {
    auto* c = static_cast<PipeWireCapture*>(self);
    if (state == PW_STREAM_STATE_STREAMING) {
        c->m_streaming = true;
    } else if (state == PW_STREAM_STATE_ERROR) {
        c->end(
            QCoreApplication::translate("PipeWireCapture", "The shared screen's stream failed: %1.")
                .arg(QString::fromUtf8(error ? error : "unknown error")));
    } else if (state == PW_STREAM_STATE_UNCONNECTED && c->m_streaming) {
        c->end(QCoreApplication::translate("PipeWireCapture",
                                           "The shared screen or window is no longer available."));
    }
}

void PipeWireCapture::onGlobalRemoved(void* self, uint32_t id) {
    auto* c = static_cast<PipeWireCapture*>(self);
    if (id == c->m_node) {
        c->end(QCoreApplication::translate("PipeWireCapture",
                                           "The shared screen or window is no longer available."));
    }
}

void PipeWireCapture::onCoreError(void* self, uint32_t id, int, int res, const char* message) {
    auto* c = static_cast<PipeWireCapture*>(self);
    if (id == PW_ID_CORE || res == -EPIPE) {
        c->end(QCoreApplication::translate("PipeWireCapture",
                                           "The connection to PipeWire was lost: %1.")
                   .arg(QString::fromUtf8(message ? message : strerror(-res))));
    }
}

void PipeWireCapture::onParamChanged(void* self, uint32_t id, const spa_pod* param) {
    auto* c = static_cast<PipeWireCapture*>(self);
    if (id != SPA_PARAM_Format || !param) {
        return;
    }
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) {
        return;
    }
    c->m_format = info.format;
    c->m_size = QSize(int(info.size.width), int(info.size.height));
    const bool dmabuf = spa_pod_find_prop(param, nullptr, SPA_FORMAT_VIDEO_modifier) != nullptr;

    uint8_t storage[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const int dataTypes =
        dmabuf ? (1 << SPA_DATA_DmaBuf) : ((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
    // Any size the compositor offers (mutter asks room for 384 x 384), or
    // the metadata is not negotiated at all.
    const auto cursorBytes = [](int side) {
        return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
    };
    const spa_pod* params[] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(dataTypes))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(int(sizeof(spa_meta_header))))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size,
            SPA_POD_Int(int(sizeof(spa_meta_region))))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursorBytes(64), cursorBytes(1), cursorBytes(1024)))),
    };
    // Without buffers the stream would wait for pictures that never come.
    if (const int ret = pw_stream_update_params(c->m_stream.get(), params, 4); ret < 0) {
        c->end(QCoreApplication::translate("PipeWireCapture",
                                           "The shared screen's buffers could not be set up: %1.")
                   .arg(QString::fromLocal8Bit(spa_strerror(ret))));
    }
}

void PipeWireCapture::onRemoveBuffer(void* self, pw_buffer* buffer) {
    // A new format brings new buffers: the picture held in an old one is
    // kept as a copy, so that a still screen does not lose its last picture.
    auto* c = static_cast<PipeWireCapture*>(self);
    if (c->m_held != buffer) {
        return;
    }
    // Cleared first, because a buffer that is being removed must not be queued again by process()
    // or teardown().
    c->m_held = nullptr;
    // The crop's size is known only from copyBuffer()'s answer, so the first copy has the whole
    // buffer's size. A window of 800 x 600 in a 1920 x 1080 buffer is stretched to the latter,
    // then brought back to 800 x 600.
    auto copy = std::make_unique<PixelBuffer>(std::max(1, c->m_size.width()),
                                              std::max(1, c->m_size.height()));
    if (auto area = c->copyBuffer(buffer, *copy)) {
        // At the picture's own size: copied again at the frame's when taken.
        auto exact = std::make_unique<PixelBuffer>(area->width(), area->height());
        convertFrame(copy->data(), copy->stride(), copy->width(), copy->height(), *exact);
        c->m_saved = std::move(exact);
        c->m_savedArea = *area;
    } else {
        std::lock_guard lock(c->m_mutex);
        // Nothing could be read, so there is no longer a picture to announce to readers.
        c->m_newPicture = false;
    }
}

void PipeWireCapture::onProcess(void* self) {
    static_cast<PipeWireCapture*>(self)->process();
}

// Empties the queue and keeps the last buffer with pixels. With a picture A, a cursor-only B and a
// picture C waiting, A and B go straight back and C is held. The cursor is read from each of them,
// since a change may come in a buffer that is then skipped.
void PipeWireCapture::process() {
    pw_buffer* newest = nullptr;
    bool cursorChanged = false;
    while (pw_buffer* b = pw_stream_dequeue_buffer(m_stream.get())) {
        // Only this thread writes the cursor, so reading its version here needs no mutex.
        const uint64_t before = m_cursor.version;
        readCursor(b->buffer);
        cursorChanged = cursorChanged || m_cursor.version != before;
        if (hasPixels(b->buffer)) {
            if (newest) {
                pw_stream_queue_buffer(m_stream.get(), newest);
            }
            newest = b;
        } else {
            pw_stream_queue_buffer(m_stream.get(), b);
        }
    }
    if (!newest && !cursorChanged) {
        return;
    }
    if (newest) {
        if (m_held) {
            // The older picture was never taken; it goes back so that the source does not run out
            // of buffers.
            pw_stream_queue_buffer(m_stream.get(), m_held);
        }
        m_held = newest;
        std::lock_guard lock(m_mutex);
        m_newPicture = true;
        ++m_counts.pictures;
        if (!m_firstPicture) {
            // Set once, for waitForPicture(): the crop's size when there is a valid one, at most
            // the buffer's, else the buffer's own. Later size changes do not alter it.
            m_firstPicture = m_size;
            auto* crop = static_cast<spa_meta_region*>(spa_buffer_find_meta_data(
                newest->buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
            if (crop && spa_meta_region_is_valid(crop)) {
                m_firstPicture = QSize(int(crop->region.size.width), int(crop->region.size.height))
                                     .boundedTo(m_size);
            }
        }
    }
    m_arrived.notify_all();
    notify();
}

// Raises the version only when something changed, which is how process() and cursorAfter() notice
// it. Without cursor metadata the last state stands; metadata marked invalid means a hidden
// pointer, whose image is kept for its return.
void PipeWireCapture::readCursor(spa_buffer* buffer) {
    auto* cursor = static_cast<spa_meta_cursor*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (!cursor) {
        return;
    }
    std::lock_guard lock(m_mutex);
    PipeWireCursor& c = m_cursor;
    if (!spa_meta_cursor_is_valid(cursor)) {
        if (c.visible) {
            c.visible = false;
            ++c.version;
        }
        return;
    }
    const QPoint position(cursor->position.x, cursor->position.y);
    const QPoint hotspot(cursor->hotspot.x, cursor->hotspot.y);
    // A move together with a new image raises the version twice. That does no harm, because
    // versions are compared only for being equal.
    if (!c.visible || position != c.position || hotspot != c.hotspot) {
        c.visible = true;
        c.position = position;
        c.hotspot = hotspot;
        ++c.version;
    }
    if (cursor->bitmap_offset < sizeof(spa_meta_cursor)) {
        return; // the image is unchanged
    }
    auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
    if (!spa_meta_bitmap_is_valid(bitmap)) {
        return;
    }
    const int w = std::min<int>(int(bitmap->size.width), maxCursor);
    const int h = std::min<int>(int(bitmap->size.height), maxCursor);
    c.size = QSize(w, h);
    c.image.assign(size_t(w) * size_t(h), 0);
    // The offset counts from the bitmap's header, and rows lie `stride` bytes apart, which may be
    // more than the width times four.
    const auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, const uint8_t);
    const bool swap = swapsRedBlue(bitmap->format);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * bitmap->stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            if (swap) {
                // Keeps alpha and green and exchanges the outer two colours: 0xff112233 becomes
                // 0xff332211.
                p = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
            }
            c.image[size_t(y) * w + x] = p;
        }
    }
    ++c.version;
}

// The first reason wins, so a later failure that follows from it does not replace it. A held
// picture stays and can still be taken. Through endWith() this runs, listener included, on the
// caller's thread.
void PipeWireCapture::end(const QString& reason) {
    {
        std::lock_guard lock(m_mutex);
        if (m_ended) {
            return;
        }
        m_ended = pipeWireError(reason);
    }
    // The mutex is released by now: notify() locks it again, and it is not recursive.
    m_arrived.notify_all();
    notify();
}

// Calls a copy of the listener without the mutex, so that the listener can ask hasNewPicture(),
// cursorAfter() or ended(), which lock it themselves.
void PipeWireCapture::notify() {
    std::function<void()> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener) {
        listener();
    }
}

std::optional<QSize> PipeWireCapture::waitForPicture(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The condition is checked before waiting too, so a picture that came earlier is answered at
    // once. None means that the time ran out or the stream ended before its first picture.
    m_arrived.wait_for(lock, timeout, [&] { return m_firstPicture || m_ended; });
    return m_firstPicture;
}

void PipeWireCapture::setListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void PipeWireCapture::limitRate(int fps) {
    LoopLock lock(m_loop.get());
    // Mutter 43 at times sends nothing more after a new format, however the
    // screen changes: a stream opened at its recording's rate keeps its own.
    if (fps <= 0 || fps == m_rate) {
        return;
    }
    uint8_t storage[4096];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    std::vector<const spa_pod*> offers = formatOffers(b, fps);
    // Refused, the compositor sends at its own rate: the source still makes
    // only as many frames as asked, so nothing more is needed.
    if (pw_stream_update_params(m_stream.get(), offers.data(), uint32_t(offers.size())) < 0) {
        return;
    }
    m_rate = fps;
}

bool PipeWireCapture::hasNewPicture() const {
    std::lock_guard lock(m_mutex);
    return m_newPicture;
}

std::optional<QRect> PipeWireCapture::copyBuffer(pw_buffer* held, PixelBuffer& frame,
                                                 const QRect& cropTo) const {
    spa_buffer* buffer = held->buffer;
    const spa_data& d = buffer->datas[0];
    QRect area(QPoint(0, 0), m_size);
    auto* crop = static_cast<spa_meta_region*>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (crop && spa_meta_region_is_valid(crop)) {
        area &= QRect(crop->region.position.x, crop->region.position.y,
                      int(crop->region.size.width), int(crop->region.size.height));
    }
    if (!cropTo.isEmpty()) {
        area &= cropTo;
    }
    const int stride = d.chunk->stride > 0 ? d.chunk->stride : m_size.width() * 4;
    std::optional<MappedDmaBuf> mapped;
    const uint8_t* base = static_cast<const uint8_t*>(d.data);
    if (!base && d.type == SPA_DATA_DmaBuf) {
        mapped.emplace(int(d.fd), size_t(d.mapoffset) + d.maxsize);
        base = mapped->data() ? mapped->data() + d.mapoffset : nullptr;
    }
    const size_t needed = size_t(d.chunk->offset) + size_t(stride) * size_t(m_size.height());
    if (!base || area.isEmpty() || needed > size_t(d.maxsize)) {
        return std::nullopt;
    }
    const uint8_t* source =
        base + d.chunk->offset + size_t(area.y()) * stride + size_t(area.x()) * 4;
    if (swapsRedBlue(m_format)) {
        // RGBx: swap into a frame of the picture's own size first.
        PixelBuffer swapped(area.width(), area.height());
        libyuv::ABGRToARGB(source, stride, swapped.data(), swapped.stride(), area.width(),
                           area.height());
        convertFrame(swapped.data(), swapped.stride(), area.width(), area.height(), frame);
    } else {
        convertFrame(source, stride, area.width(), area.height(), frame);
    }
    return area;
}

std::optional<QRect> PipeWireCapture::takePicture(PixelBuffer& frame, const QRect& crop) {
    LoopLock loopLock(m_loop.get());
    {
        std::lock_guard lock(m_mutex);
        if (!m_newPicture) {
            return std::nullopt;
        }
        m_newPicture = false;
        ++m_counts.taken;
    }
    if (pw_buffer* held = std::exchange(m_held, nullptr)) {
        const std::optional<QRect> taken = copyBuffer(held, frame, crop);
        pw_stream_queue_buffer(m_stream.get(), held);
        return taken;
    }
    if (std::unique_ptr<PixelBuffer> saved = std::move(m_saved)) {
        const QRect area = crop.isEmpty() ? m_savedArea : m_savedArea.intersected(crop);
        if (area.isEmpty()) {
            return std::nullopt;
        }
        const QPoint at = area.topLeft() - m_savedArea.topLeft();
        convertFrame(saved->row(at.y()) + size_t(at.x()) * 4, saved->stride(), area.width(),
                     area.height(), frame);
        return area;
    }
    return std::nullopt;
}

std::optional<QRect> PipeWireCapture::peekPicture(PixelBuffer& frame) {
    LoopLock loopLock(m_loop.get());
    if (m_held) {
        return copyBuffer(m_held, frame);
    }
    if (m_saved) {
        convertFrame(m_saved->data(), m_saved->stride(), m_saved->width(), m_saved->height(),
                     frame);
        return m_savedArea;
    }
    return std::nullopt;
}

// A reader passes the version of its last copy. Versions start at 0, so a reader starting from 0
// gets none until the stream has told something about the pointer.
std::optional<PipeWireCursor> PipeWireCapture::cursorAfter(uint64_t version) const {
    std::lock_guard lock(m_mutex);
    if (m_cursor.version == version) {
        return std::nullopt;
    }
    return m_cursor;
}

std::optional<Error> PipeWireCapture::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

PipeWireCounts PipeWireCapture::counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

} // namespace quillet::wayland
