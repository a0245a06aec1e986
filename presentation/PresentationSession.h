#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace quillet {

// The live drawing session of a recording. For now it only keeps the state
// the recorder hands it; the overlay and the toolbar come later.
class PresentationSession : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<double(double hostTime)>;

    explicit PresentationSession(QObject* parent = nullptr);
    ~PresentationSession() override;

    // Begins a session over rect (global, top-left origin) with its recovery
    // copy at sidecar and the recording's host-to-media mapping.
    void start(const QRectF& rect, const QString& sidecar, bool enabled, Clock clock);
    // Ends the windows and the sampling; keeps the timeline.
    void close();
    // Ends the session and hands over its timeline.
    AnnotationTimeline finish();
    // Forgets the timeline and the recovery location (a new capture begins).
    void clearTimeline();
    void updateGeometry(const QRectF& rect);
    void setVisible(bool visible);

    bool hasCanvas() const { return false; }
    bool enabled() const { return m_enabled; }
    QRectF geometry() const { return m_geometry; }
    const AnnotationTimeline& timeline() const { return m_timeline; }
    const std::optional<QString>& sidecar() const { return m_sidecar; }

    // Asks the recorder to stop; set by the recorder.
    std::function<void()> onStop;

private:
    AnnotationTimeline m_timeline;
    std::optional<QString> m_sidecar;
    QRectF m_geometry;
    bool m_enabled = true;
    Clock m_clock = [](double) { return 0.0; };
};

} // namespace quillet
