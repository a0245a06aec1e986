#pragma once

#include "recorder/RecordingCountdown.h"

#include <QRasterWindow>
#include <QRect>
#include <QTimer>

namespace quillet {

class DesktopShell;

// The countdown before a recording: large digits in a rounded dark square in
// the middle of what will be recorded, one a second down to 1. Escape
// cancels (it takes the keyboard without activating Quillet). It is gone from
// the screen before it says the count reached zero, so the movie's first
// frame never shows it. Main thread; `finished` is emitted there once.
class CountdownWindow : public QRasterWindow, public RecordingCountdown {
    Q_OBJECT
public:
    // `over`: what will be recorded, in Qt's global coordinates.
    CountdownWindow(DesktopShell& shell, QRect over, int seconds);
    ~CountdownWindow() override;

    void begin();
    // Ends it as cancelled (Escape, the indicator's stop, --stop).
    void cancel() override;
    // begin(), with `done` told the end.
    void run(std::function<void(bool reachedZero)> done) override;
    // The digit shown now.
    int remaining() const { return m_remaining; }
    // The side of the square the digits are drawn in.
    static constexpr int side = 220;
    // How long after hiding the window the count is said to have reached
    // zero: the compositor's next frame no longer has it.
    static constexpr int settleMs = 150;

signals:
    // True when it counted down to zero, false when cancelled.
    void finished(bool reachedZero);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void tick();
    void end(bool reachedZero);

    DesktopShell& m_shell;
    int m_remaining;
    QTimer m_timer;
    bool m_done = false;
    bool m_keyboardTaken = false;
};

} // namespace quillet
