#include "X11Connection.h"

#include <QCoreApplication>

namespace quillet::x11 {

Error x11Error(const QString& description, X11ErrorCode code) {
    return Error(QStringLiteral("X11"), static_cast<int>(code), description);
}

std::unique_ptr<X11Connection> X11Connection::open(const QByteArray& display) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get())) {
        throw x11Error(
            QCoreApplication::translate("X11Connection", "Could not connect to the X server."));
    }
    return std::unique_ptr<X11Connection>(new X11Connection(std::move(connection), screenNumber));
}

X11Connection::X11Connection(std::unique_ptr<xcb_connection_t, Disconnect> connection,
                             int screenNumber)
    : m_connection(std::move(connection))
    , m_screenNumber(screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber) {
            m_screen = it.data;
            break;
        }
    }
    if (!m_screen) {
        throw x11Error(
            QCoreApplication::translate("X11Connection", "The X server has no screen %1.")
                .arg(screenNumber));
    }
}

xcb_atom_t X11Connection::atom(const std::string& name) {
    if (auto it = m_atoms.find(name); it != m_atoms.end()) {
        return it->second;
    }
    // Waits for the server's answer. The 0 asks it to create the atom if the name is new.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        get(), xcb_intern_atom(get(), 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr));
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed request is not remembered, so the next call asks again.
    if (atom != XCB_ATOM_NONE) {
        m_atoms.emplace(name, atom);
    }
    return atom;
}

bool X11Connection::hasExtension(xcb_extension_t* extension) const {
    const auto* data = xcb_get_extension_data(get(), extension);
    return data && data->present;
}

int X11Connection::bitsPerPixel(int depth) const {
    const xcb_setup_t* setup = xcb_get_setup(get());
    // Depth and storage size differ: pixels of depth 24 commonly take 32 bits. The result is 0
    // when the server lists no format for the depth.
    auto it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel;
        }
    }
    return 0;
}

} // namespace quillet::x11
