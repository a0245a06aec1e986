#pragma once

#include <QObject>

namespace quillet {

// The options' "Open the finish window after recording", remembered in the
// settings (on unless switched off). Main thread only.
class FinishWindowSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit FinishWindowSetting(QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // What the settings hold now, as a recording finishes.
    static bool stored();

signals:
    void enabledChanged();

private:
    bool m_enabled = true;
};

} // namespace quillet
