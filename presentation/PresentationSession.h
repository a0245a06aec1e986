#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace quillet {

class DesktopShell;
class DrawingLayer;
class DrawingPanel;
class PresentationToolbar;
class RefreshTicker;

// The live drawing session of a recording: the overlay over the recorded
// area, the floating toolbar, the mouse input of the drawing tools, the
// pointer samples of the laser and the hand, and the timeline they make in
// media time, with its recovery copy on disk. The recorder owns one for the
// life of the application and reuses it for every recording. Main thread
// only: the overlay's events, the toolbar's presses and the ticker all
// arrive there.
//
// Quillet's own controls stay in reach while a tool draws: every shown
// window of ours (the indicator, the toolbar, the camera bubble, the panel
// and its menus) and the tray icon are left out of the overlay, which
// neither shows nor takes presses there, so a press on them is never a mark
// and they look as if stacked above it. The overlay is not restacked below
// them instead: the window manager keeps managed windows under unmanaged
// ones and puts a fullscreen or newly raised window of another application
// just under our controls, which would then cover the drawings. The places
// are followed as our windows show, hide, move and resize.
//
// With a drawing layer (a Wayland session's Xwayland) the windows, the input
// and the sampling are the layer's, in its own process: this session
// forwards the recording's requests to it and takes its timeline, in host
// time, onto the recording's clock when it finishes. There is no recovery
// copy while such a recording runs; the drawings are in its movie anyway.
class PresentationSession : public QObject {
    Q_OBJECT
    // The tool's string name ("interact", "pen", ...), for the toolbar.
    Q_PROPERTY(QString tool READ toolName NOTIFY toolChanged)
    Q_PROPERTY(bool toolDraws READ toolDraws NOTIFY toolChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    // Host seconds to media seconds of the current recording.
    using Clock = std::function<double(double hostTime)>;
    // The current host time (HostClock seconds).
    using HostTimeSource = std::function<double()>;
    // Where the mouse is, in global coordinates (top-left origin).
    using PointerSource = std::function<QPointF()>;

    // Counted input samples a recording may hold.
    static constexpr int64_t sampleLimit = 100000;
    // A pointer sample that brings the count to a multiple of this writes
    // the recovery copy.
    static constexpr int64_t persistInterval = 300;
    // In the interface's language, so looked up when said.
    static QString limitMessage() {
        return QCoreApplication::translate(
            "PresentationSession", "Annotation limit reached. Save this recording to continue.");
    }
    static QString persistFailurePrefix() {
        return QCoreApplication::translate("PresentationSession",
                                           "Could not preserve drawing recovery data: ");
    }

    explicit PresentationSession(QObject* parent = nullptr);
    ~PresentationSession() override;

    // The desktop's window conventions for the overlay (click-through, the
    // keyboard, every desktop); without one those calls are left out.
    void setDesktopShell(DesktopShell* shell) { m_shell = shell; }
    DesktopShell* desktopShell() const { return m_shell; }
    // Shows the drawing tools through that layer instead of windows of this
    // process; it must outlive the session.
    void setDrawingLayer(DrawingLayer* layer) { m_layer = layer; }
    // Where controls of ours lie that are no windows of this process (the
    // tray icon), in global coordinates; left out of the overlay too.
    using ControlAreas = std::function<std::vector<QRect>()>;
    void setControlAreas(ControlAreas areas) { m_controlAreas = std::move(areas); }
    // Replaces the host clock and the mouse position (tests script them).
    void setHostTimeSource(HostTimeSource source);
    void setPointerSource(PointerSource source);

    // Begins a session over rect (global, top-left origin) with its recovery
    // copy at sidecar (none when empty) and the recording's host-to-media
    // mapping. Any earlier session's windows are closed first, and its
    // warning is cleared.
    void start(const QRectF& rect, const QString& sidecar, bool enabled, Clock clock);
    // Ends the windows and the sampling; keeps the timeline.
    void close();
    // Ends the session and hands over its timeline.
    AnnotationTimeline finish();
    // Forgets the timeline and the recovery location (a new capture begins).
    void clearTimeline();
    // The capture rectangle moved or changed size; an empty one hides the
    // overlay until a usable one comes.
    void updateGeometry(const QRectF& rect);
    // The drawing tools were switched on or off during the recording.
    void setVisible(bool visible);

    void select(PresentationTool tool);
    // One sampling step of the ticker.
    void tick();
    // A press and a drag (or the release's point) on the overlay, normalised
    // to the capture rectangle; the timestamp is host time, now when absent.
    void begin(MarkPoint point, std::optional<double> timestamp = std::nullopt);
    void move(MarkPoint point, std::optional<double> timestamp = std::nullopt);
    // What a release does after its move: the mark is done and written.
    void endMark();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void clear();
    void escape();
    // Writes the recovery copy; a failure is reported in `message` only.
    void persist();

    // For the toolbar: select by string name; the stop button; the bar was
    // dragged to a new place, which is remembered for this arrangement of
    // monitors (ScreenArrangement.h) and taken again on the recorded monitor.
    Q_INVOKABLE void selectTool(const QString& name);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toolbarMoved();
    static constexpr const char* toolbarPlaceKey = "drawingToolbarFrame";
    static constexpr const char* toolbarPlacesGroup = "drawingToolbarFrames";

    PresentationTool tool() const { return m_tool; }
    QString toolName() const;
    bool toolDraws() const { return draws(m_tool); }
    QString message() const { return m_message; }
    bool enabled() const { return m_enabled; }
    const AnnotationTimeline& timeline() const { return m_timeline; }
    const std::optional<QString>& sidecar() const { return m_sidecar; }
    const std::optional<QUuid>& activeMark() const { return m_activeMark; }
    int64_t sampleCount() const { return m_sampleCount; }
    double lastInputTime() const { return m_lastInputTime; }
    QRectF geometry() const { return m_geometry; }
    // Windows of its own, or a running layer.
    bool hasCanvas() const;
    DrawingPanel* canvas() const { return m_canvas.get(); }
    PresentationToolbar* toolbar() const { return m_toolbar.get(); }
    // Ticks per second of the session's ticker; 0 while it has none.
    double tickRate() const;
    // Whether the ticker wakes: while the laser or the hand samples, or a
    // reached limit waits for its tick. Otherwise a tick would change
    // nothing, so it sleeps.
    bool ticking() const;

    double hostNow() const { return m_hostNow(); }
    double mediaTime(double hostTime) const { return m_clock(hostTime); }
    double mediaNow() const { return m_clock(m_hostNow()); }

    // Asks the recorder to stop; set by the recorder.
    std::function<void()> onStop;

signals:
    void toolChanged();
    void messageChanged();
    void enabledChanged();

protected:
    // Notes our windows showing, hiding, moving and resizing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WindowDeleter {
        void operator()(QWindow* window) const;
    };

    void setTool(PresentationTool tool);
    void setMessage(const QString& message);
    void setEnabled(bool enabled);
    // Shows the overlay (when it has a usable place) and the toolbar above
    // it, without activating anything.
    void bringToFront();
    // The overlay takes the mouse and the keyboard only while the tool draws.
    void applyTool();
    void placeToolbar();
    // Leaves our controls out of the shown overlay, where they are now, and
    // while interacting everything but the marks.
    void leaveControlsOut();
    // Where the marks shown now lie (global coordinates), generously.
    QRegion shownMarks() const;
    void startTicker();
    // The ticker only wakes while a tick has something to do.
    void updateTicker();
    void needsDisplay();
    double inputTime(std::optional<double> timestamp);
    AnnotationMark* markWithId(const QUuid& id);
    bool layerShown() const;
    // The layer's document, in host time, on the recording's clock.
    AnnotationTimeline layerTimeline(const QByteArray& document);

    PresentationTool m_tool = PresentationTool::interact;
    QString m_message;
    bool m_enabled = true;
    AnnotationTimeline m_timeline;
    std::unique_ptr<DrawingPanel, WindowDeleter> m_canvas;
    std::unique_ptr<PresentationToolbar, WindowDeleter> m_toolbar;
    std::unique_ptr<RefreshTicker> m_ticker;
    std::optional<QUuid> m_activeMark;
    Clock m_clock = [](double) { return 0.0; };
    std::optional<QString> m_sidecar;
    int64_t m_sampleCount = 0;
    double m_lastInputTime = 0;
    QRectF m_geometry;

    DesktopShell* m_shell = nullptr;
    DrawingLayer* m_layer = nullptr;
    HostTimeSource m_hostNow;
    PointerSource m_pointer;
    ControlAreas m_controlAreas;
    // What is left out of the overlay now (global), where the overlay was
    // then, and the next look at it.
    QRegion m_leftOut;
    QRect m_leftOutFrame;
    QTimer m_controlsMoved;
};

} // namespace quillet
