#pragma once

#include <QObject>

namespace quillet {

class Recorder;
class ScreenshotService;

// The tray icon and the capture panel under it.
class CaptureStatusController : public QObject {
    Q_OBJECT
public:
    CaptureStatusController(Recorder& recorder, ScreenshotService& screenshots, QObject* parent = nullptr);
    ~CaptureStatusController() override;

    // Places the panel under the tray icon, raises and focuses it.
    void show();
    // Removes the tray icon, the panel and every observer; used at quit.
    void close();
};

} // namespace quillet
