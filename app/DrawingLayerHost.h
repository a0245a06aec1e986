#pragma once

#include "capture/DesktopPlatform.h"
#include "presentation/PresentationSession.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace quillet {

// The other end of a Wayland session's drawing layer: this process, on Qt's
// xcb platform and the X11 desktop shell of Xwayland, runs the drawing
// session of the recording that started it, on host time, reading one JSON
// request per line from its standard input and writing what the recording
// needs to know to its standard output. It ends when its input closes.
// Main thread.
class DrawingLayerHost : public QObject {
    Q_OBJECT
public:
    explicit DrawingLayerHost(DesktopPlatform& platform);
    ~DrawingLayerHost() override;

private:
    void readRequests();
    void handle(const QJsonObject& request);
    void send(const QJsonObject& message);

    DesktopPlatform& m_platform;
    PresentationSession m_session;
    QSocketNotifier m_input;
    QByteArray m_pending;
};

// The process entry of the drawing layer.
int runDrawingLayer(int argc, char** argv);

} // namespace quillet
