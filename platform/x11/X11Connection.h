#pragma once

#include "XcbReply.h"
#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace quillet::x11 {

// Errors of the X11 backend.
enum class X11ErrorCode { general = 1, windowClosed = 2, connectionLost = 3 };
Error x11Error(const QString& description, X11ErrorCode code = X11ErrorCode::general);

// One connection to the X server and its default screen. A connection is used
// by one thread at a time: the capture threads open their own.
class X11Connection {
public:
    // Throws Error when no X server answers at `display` (empty: $DISPLAY).
    static std::unique_ptr<X11Connection> open(const QByteArray& display = {});

    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return m_connection.get(); }
    const xcb_screen_t& screen() const { return *m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    int screenNumber() const { return m_screenNumber; }
    bool hasError() const { return xcb_connection_has_error(m_connection.get()) != 0; }
    void flush() { xcb_flush(m_connection.get()); }

    // Interned once per connection.
    xcb_atom_t atom(const std::string& name);
    // Whether the server offers the extension (the answer is cached by XCB).
    bool hasExtension(xcb_extension_t* extension) const;
    // Bits per pixel of ZPixmap images at that depth; 0 when the server has none.
    int bitsPerPixel(int depth) const;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    X11Connection(std::unique_ptr<xcb_connection_t, Disconnect> connection, int screenNumber);

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    const xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    std::map<std::string, xcb_atom_t> m_atoms;
};

} // namespace quillet::x11
