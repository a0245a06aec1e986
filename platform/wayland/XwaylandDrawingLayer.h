#pragma once

#include "capture/DrawingLayer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <memory>
#include <optional>

namespace quillet::wayland {

// The drawing tools of a Wayland session, drawn through its Xwayland server:
// a helper process (Quillet itself, started with QUILLET_DRAWING_LAYER set)
// runs the drawing session on Qt's xcb platform, where the overlay is an
// override-redirect window, which the compositor keeps above every Wayland
// window, puts in the screen-cast stream and lets clicks through while its
// input region is empty, and where the toolbar is an X window too that the
// overlay can leave out. They speak one JSON object per line over the
// helper's standard input and output. Main thread.
class XwaylandDrawingLayer final : public DrawingLayer {
public:
    // `program` is the Quillet binary; `x11Display` Xwayland's DISPLAY
    // (empty: none, so the layer is unavailable).
    XwaylandDrawingLayer(QString program, QString x11Display);
    ~XwaylandDrawingLayer() override;

    bool available() const override;
    bool start(const QRectF& rect) override;
    bool running() const override;
    void setGeometry(const QRectF& rect) override;
    void setVisible(bool visible) override;
    void select(const QString& tool) override;
    QByteArray finish() override;
    void close() override;

private:
    void send(const QJsonObject& message);
    void readMessages();
    // Waits up to `ms` for a message with that key; its value.
    std::optional<QJsonValue> waitFor(const QString& key, int ms);

    QString m_program;
    QString m_display;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    // Replies waited for, by key.
    std::optional<QJsonValue> m_ready;
    std::optional<QJsonValue> m_timeline;
};

} // namespace quillet::wayland
