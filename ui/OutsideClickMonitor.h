#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace quillet {

// Reports every left or right mouse press anywhere on the X11 display, ours
// and other applications' alike, with the pointer position at that moment.
// It listens to XInput2 raw button events on the root window over its own
// connection: no grab, so other applications still get their clicks, and no
// change to what Quillet's other listeners select on the root.
class OutsideClickMonitor : public QObject {
    Q_OBJECT
public:
    explicit OutsideClickMonitor(QObject* parent = nullptr);
    ~OutsideClickMonitor() override;

    // False outside X11 or without XInput 2.
    bool active() const { return m_notifier != nullptr; }

signals:
    void pressed(QPoint globalPosition);

private:
    void readEvents();

    struct Disconnect {
        void operator()(xcb_connection_t* c) const;
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    uint8_t m_opcode = 0;
};

} // namespace quillet
