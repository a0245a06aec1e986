#include "X11ImageReader.h"

#include "ShmSegment.h"

#include <xcb/shm.h>

namespace quillet::x11 {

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

bool X11ImageReader::readInto(xcb_drawable_t drawable, const QRect& rect,
                              const ShmSegment& segment) {
    if (rect.isEmpty() || segment.size() < size_t(rect.width()) * size_t(rect.height()) * 4) {
        return false;
    }
    xcb_connection_t* c = m_connection.get();
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          segment.id(), 0),
        nullptr));
    return reply && depthSupported(reply->depth);
}

std::optional<X11ImageReader::Image> X11ImageReader::readShared(xcb_drawable_t drawable,
                                                                const QRect& rect) {
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    if (!m_segment || m_segment->size() < needed) {
        m_segment.reset();
        m_segment = ShmSegment::make(m_connection, needed);
        if (!m_segment) {
            // A server that cannot reach our memory (another machine, a
            // container) still answers plain requests.
            m_useShm = false;
            return std::nullopt;
        }
    }
    xcb_connection_t* c = m_connection.get();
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
