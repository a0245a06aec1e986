/*
 * Reads a rectangle of a drawable as 4-byte pixels, through shared memory if the server can attach
 * it and through plain requests otherwise. read() picks the path; failing to get a segment
 * switches m_useShm off for later reads too, while a single failed grab does not. The returned
 * Image borrows its pixels from m_segment or m_plainReply, so it must be used up before the next
 * read() and before the reader is destroyed.
 */
#include "X11ImageReader.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

namespace quillet::x11 {

// A System V shared memory segment attached to the X server. It is marked for
// removal as soon as the server holds it, so a crash never leaks it.
class X11ImageReader::Segment {
public:
    // Returns null on failure, after undoing the steps already taken.
    static std::unique_ptr<Segment> make(X11Connection& c, size_t size) {
        int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) {
            return nullptr;
        }
        void* address = shmat(id, nullptr, 0);
        // shmat() reports failure as -1, not as null.
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        xcb_shm_seg_t seg = xcb_generate_id(c.get());
        // The check waits for the server's answer, so the attach has been carried out before the
        // segment is marked for removal. An unchecked request could still sit in the buffer by
        // then, and not every system lets a marked segment be attached.
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c.get(), xcb_shm_attach_checked(c.get(), seg, id, 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            shmdt(address);
            return nullptr;
        }
        return std::unique_ptr<Segment>(new Segment(c, seg, static_cast<uint8_t*>(address), size));
    }
    ~Segment() {
        // The flush sends the detach right away; left in the buffer, it would let the server keep
        // the memory alive after our side is gone.
        xcb_shm_detach(m_connection.get(), m_seg);
        m_connection.flush();
        shmdt(m_address);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    xcb_shm_seg_t id() const { return m_seg; }
    uint8_t* data() const { return m_address; }
    size_t size() const { return m_size; }

private:
    Segment(X11Connection& c, xcb_shm_seg_t seg, uint8_t* address, size_t size)
        : m_connection(c)
        , m_seg(seg)
        , m_address(address)
        , m_size(size) {}
    // Used by the destructor, so the connection must outlive the segment.
    X11Connection& m_connection;
    xcb_shm_seg_t m_seg;
    uint8_t* m_address;
    size_t m_size;
};

X11ImageReader::X11ImageReader(X11Connection& connection)
    : m_connection(connection) {
    if (connection.hasExtension(&xcb_shm_id)) {
        XcbReply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(
            connection.get(), xcb_shm_query_version(connection.get()), nullptr));
        m_useShm = version != nullptr;
    }
}

X11ImageReader::~X11ImageReader() = default;

// The returned Images have rows of width * 4 bytes, which holds only at 32 bits per pixel. Depth
// 24 stored in 24 bits is refused for that reason, as is depth 30.
bool X11ImageReader::depthSupported(int depth) {
    return (depth == 24 || depth == 32) && m_connection.bitsPerPixel(depth) == 32;
}

std::optional<X11ImageReader::Image> X11ImageReader::read(xcb_drawable_t drawable,
                                                          const QRect& rect) {
    if (rect.isEmpty()) {
        return std::nullopt;
    }
    if (m_useShm) {
        if (auto image = readShared(drawable, rect)) {
            return image;
        }
        // Still set means the segment was there and this grab failed, so read() gives up on it.
        // Cleared means no segment could be had, and the plain path takes over.
        if (m_useShm) {
            return std::nullopt;
        }
    }
    return readPlain(drawable, rect);
}

std::optional<X11ImageReader::Image> X11ImageReader::readShared(xcb_drawable_t drawable,
                                                                const QRect& rect) {
    // Widened before multiplying; 1920 by 1080 needs 8,294,400 bytes.
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    // A segment that is large enough is reused for smaller rectangles. A larger one is made after
    // the old one is released, so the two are not held together.
    if (!m_segment || m_segment->size() < needed) {
        m_segment.reset();
        m_segment = Segment::make(m_connection, needed);
        if (!m_segment) {
            // A server that cannot reach our memory (another machine, a
            // container) still answers plain requests.
            m_useShm = false;
            return std::nullopt;
        }
    }
    xcb_connection_t* c = m_connection.get();
    // The server writes the pixels into the segment and the reply carries just the details, so the
    // data may be read once the reply is here.
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          m_segment->id(), 0),
        nullptr));
    if (!reply || !depthSupported(reply->depth)) {
        return std::nullopt;
    }
    return Image{m_segment->data(), rect.width(), rect.height(), rect.width() * 4};
}

std::optional<X11ImageReader::Image> X11ImageReader::readPlain(xcb_drawable_t drawable,
                                                               const QRect& rect) {
    xcb_connection_t* c = m_connection.get();
    // Frees the previous reply, and with it the pixels of an Image returned from it.
    m_plainReply.reset(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), ~0u),
        nullptr));
    // The length is checked because the Image promises height rows of width * 4 bytes.
    if (!m_plainReply || !depthSupported(m_plainReply->depth) ||
        xcb_get_image_data_length(m_plainReply.get()) < rect.width() * rect.height() * 4) {
        return std::nullopt;
    }
    return Image{xcb_get_image_data(m_plainReply.get()), rect.width(), rect.height(),
                 rect.width() * 4};
}

} // namespace quillet::x11
