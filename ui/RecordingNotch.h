#pragma once

#include "recorder/Recorder.h"
#include "recorder/RecordingIndicator.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;
class QScreen;

namespace quillet {

class DesktopShell;

// The black tab under the top edge of the monitor being recorded (the one
// holding most of a window, following it there) while recording:
// "REC", the elapsed time and a stop button. Linux screens have no camera
// housing, so it always takes its 204 x 34 form, under a panel or tray bar
// along the top (which would otherwise cover it), its stop button 28 x 28;
// taller by warningHeight while the recorder has a warning to show under
// them. It never takes focus, shows on every desktop and is rebuilt whenever
// the screens change or a warning comes or goes. Recording an area, it
// stands beside the area where it fits (where the desktop lets a window be
// placed: on Wayland the compositor chooses). Main thread.
class RecordingNotch : public QObject, public RecordingIndicator {
    Q_OBJECT
public:
    static constexpr int sideWidth = 102;
    static constexpr int barHeight = 34;
    static constexpr int cornerRadius = 12;
    static constexpr int warningHeight = 34;

    // `engine` runs its QML (configured with configureQuilletQml); without
    // one the notch makes its own.
    RecordingNotch(Recorder& recorder, DesktopShell& shell,
                   std::shared_ptr<QQmlEngine> engine = nullptr);
    ~RecordingNotch() override;

    // What the application hands to Recorder::setIndicatorFactory: the
    // notches it makes share one QML engine, made with the first. An engine
    // of their own for every recording was never given back whole when it
    // went: 2-3 MB a recording.
    static Recorder::IndicatorFactory factory(DesktopShell& shell);

    // The frame on a screen without a housing: centred on the screen, at the
    // top of its available area (the screen's top edge unless a bar along
    // it takes that).
    static QRect frameOn(const QRect& screenGeometry, const QRect& available, int notchWidth = 0);
    // The frame beside a recorded area, so that the area's movie never shows
    // it: under the area, else above, right or left of it, within the
    // screen's available area; none where it fits nowhere.
    static std::optional<QRect> frameBeside(const QRect& area, const QRect& available, QSize size);

    void orderFrontRegardless() override;
    void close() override;

    // The window, while it is configured.
    QQuickView* window() const { return m_view.get(); }

private:
    void configure();
    void dropView();
    QScreen* recordedScreen() const;
    void watchScreen(QScreen* screen);

    QPointer<Recorder> m_recorder;
    DesktopShell& m_shell;
    std::shared_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_view;
    QList<QMetaObject::Connection> m_screenObservers;
    bool m_shown = false;
};

} // namespace quillet
