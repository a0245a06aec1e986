#pragma once

#include "RecordedCursor.h"
#include "capture/InputWatcher.h"

#include <QPointF>
#include <QTimer>
#include <memory>
#include <optional>

namespace quillet::wayland {

// Where the pointer is during a Wayland recording, from the stream's cursor
// metadata: a compositor tells no application of clicks and keys, but the
// screen cast says where its cursor is. Polled on the main thread twenty
// times a second (a rest takes half a second), reported when it moves and a
// few times a second while it stays; lost when the stream goes. Main thread.
class CursorPlaceWatcher final : public InputWatcher {
    Q_OBJECT
public:
    explicit CursorPlaceWatcher(std::shared_ptr<const RecordedCursor> cursor);

    bool active() const override { return m_active; }
    bool hearsClicksAndKeys() const override { return false; }

private:
    void poll();

    std::shared_ptr<const RecordedCursor> m_cursor;
    QTimer m_timer;
    bool m_active = false;
    uint64_t m_version = 0;
    std::optional<QPointF> m_last;
    double m_lastTold = 0;
};

} // namespace quillet::wayland
