#pragma once

#include "base/Task.h"

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::wayland {

enum class SourceType : uint32_t { monitor = 1, window = 2 };
// The portal's cursor modes, as bits of AvailableCursorModes.
enum class CursorMode : uint32_t { none = 0, hidden = 1, embedded = 2, metadata = 4 };

// One stream the portal opened: a PipeWire node and what the portal says of
// the source. A monitor comes with its place and size in the compositor's
// logical pixels; a window only ever with a size, if that.
struct PortalStream {
    uint32_t node = 0;
    SourceType sourceType = SourceType::monitor;
    std::optional<QPoint> position;
    std::optional<QSize> size;
};

// A ScreenCast session the user granted: its streams, the cursor mode it was
// given, and the PipeWire connection (a file descriptor) to read them from.
// Closing it (or destroying it) ends the streams. Main thread; `closed` is
// emitted there when the desktop ends the session by itself.
class ScreenCastSession : public QObject {
    Q_OBJECT
public:
    ScreenCastSession(QDBusConnection bus, QString handle);
    ~ScreenCastSession() override;

    const QString& handle() const { return m_handle; }
    const std::vector<PortalStream>& streams() const { return m_streams; }
    CursorMode cursorMode() const { return m_cursorMode; }
    bool isClosed() const { return m_closed; }
    // A new descriptor for the PipeWire remote (a duplicate: the caller owns
    // it); -1 once the session has none.
    int duplicatePipeWireFd() const;

    void close();

signals:
    void closed();

private slots:
    void closedByDesktop();

private:
    friend class ScreenCastPortal;
    QDBusConnection m_bus;
    QString m_handle;
    std::vector<PortalStream> m_streams;
    CursorMode m_cursorMode = CursorMode::none;
    int m_pipeWireFd = -1;
    bool m_closed = false;
};

// The desktop's screen sharing through org.freedesktop.portal.ScreenCast:
// a session, one source of one kind chosen by the user in the desktop's own
// chooser, and the PipeWire remote to read it. Main thread.
class ScreenCastPortal {
public:
    explicit ScreenCastPortal(QDBusConnection bus = QDBusConnection::sessionBus());

    // The cursor modes the portal offers (bits of CursorMode); none when it
    // does not say. Throws Error when no portal answers.
    Task<uint32_t> availableCursorModes();

    // The user's choice of one source of `type`, with the cursor as metadata
    // where the portal offers it, otherwise drawn in (or left out) as
    // `showsCursor` says. Resumes with the granted session, or with none when
    // the user cancelled the chooser. Throws Error when the portal fails, in
    // its words where it has any.
    Task<std::shared_ptr<ScreenCastSession>> choose(SourceType type, bool showsCursor);

private:
    QDBusConnection m_bus;
};

} // namespace quillet::wayland
