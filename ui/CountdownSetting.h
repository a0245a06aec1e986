#pragma once

#include <QObject>

namespace quillet {

// The options' "Countdown" before a recording: Off, 3, 5 or 10 seconds,
// remembered in the settings (Off unless chosen). Main thread only.
class CountdownSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(int seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)

public:
    explicit CountdownSetting(QObject* parent = nullptr);

    int seconds() const { return m_seconds; }
    // Anything but 0, 3, 5 and 10 is ignored.
    void setSeconds(int seconds);
    // What the settings hold now, as a recording starts.
    static int stored();

signals:
    void secondsChanged();

private:
    int m_seconds = 0;
};

} // namespace quillet
