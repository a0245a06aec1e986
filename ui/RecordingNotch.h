#pragma once

#include "app/Recorder.h"
#include "app/RecordingIndicator.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>

class QQuickView;
class QScreen;

namespace quillet {

class DesktopShell;

// The black tab under the top edge of the primary screen while recording:
// "REC", the elapsed time and a stop button. Linux screens have no camera
// housing, so it always takes its 204 x 28 form. It never takes focus, shows
// on every desktop and is rebuilt whenever the screens change.
class RecordingNotch : public QObject, public RecordingIndicator {
    Q_OBJECT
public:
    static constexpr int sideWidth = 102;
    static constexpr int barHeight = 28;
    static constexpr int cornerRadius = 12;

    RecordingNotch(Recorder& recorder, DesktopShell& shell);
    ~RecordingNotch() override;

    // What the application hands to Recorder::setIndicatorFactory.
    static Recorder::IndicatorFactory factory(DesktopShell& shell);

    // The frame on a screen without a housing: centred, touching the top edge.
    static QRect frameOn(const QRect& screenGeometry, int notchWidth = 0);

    void orderFrontRegardless() override;
    void close() override;

    // The window, while it is configured.
    QQuickView* window() const { return m_view.get(); }

private:
    void configure();
    void dropView();
    void watchScreen(QScreen* screen);

    QPointer<Recorder> m_recorder;
    DesktopShell& m_shell;
    std::unique_ptr<QQuickView> m_view;
    QList<QMetaObject::Connection> m_screenObservers;
    bool m_shown = false;
};

} // namespace quillet
