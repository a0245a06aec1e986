#pragma once

#include "capture/KeyWatcher.h"

#include <QSet>

namespace quillet {

// The keys typed into Quillet's own windows, while one has the focus, on
// every desktop and without any permission: an application event filter
// that reads the key presses and releases Qt delivers to our windows and
// passes each one on unchanged.
// Which modifiers are held is worked out from the presses and releases of
// the modifier keys themselves: a modifier's own event reports the modifiers
// as they were before it. Main thread.
class LocalKeyMonitor final : public KeyWatcher {
    Q_OBJECT
public:
    // Installs itself on the application; removed when destroyed.
    explicit LocalKeyMonitor(QObject* parent = nullptr);
    ~LocalKeyMonitor() override;

    bool active() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The modifier keys held now, by scan code (or key code where there is
    // none).
    QSet<quint32> m_alt;
    QSet<quint32> m_others;
};

} // namespace quillet
