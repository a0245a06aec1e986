#pragma once

#include "ScreenshotMode.h"
#include "base/Error.h"
#include "base/Task.h"

#include <QObject>
#include <QString>
#include <memory>

class QImage;

namespace quillet {

class ScreenshotTool;

// Takes screenshots of an area, a window or the screen with the system
// screenshot tool, saves them as PNG under Pictures and copies them.
class ScreenshotService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool capturing READ capturing NOTIFY capturingChanged)
    // A file path; empty means none.
    Q_PROPERTY(QString lastURL READ lastURL NOTIFY lastURLChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY needsPermissionChanged)
    Q_PROPERTY(quillet::ScreenshotMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool shortcutReady READ shortcutReady NOTIFY shortcutReadyChanged)
    // The message reports the picture at lastURL, rather than a cancel or a
    // failure that came after it.
    Q_PROPERTY(bool showsResult READ showsResult NOTIFY showsResultChanged)

public:
    // The tool must outlive the service.
    explicit ScreenshotService(ScreenshotTool& tool, QObject* parent = nullptr);
    ~ScreenshotService() override;

    QString message() const { return m_message; }
    bool capturing() const { return m_capturing; }
    QString lastURL() const { return m_lastURL; }
    bool needsPermission() const { return m_needsPermission; }
    ScreenshotMode mode() const { return m_mode; }
    void setMode(ScreenshotMode mode);
    bool shortcutReady() const { return m_shortcutReady; }
    bool showsResult() const { return m_showsResult; }
    // The last capture ended in a failure ("Screenshot failed: …", "Capture
    // failed: …"), not a picture or a cancel.
    bool failed() const { return m_failed; }

    // Takes one screenshot in the current mode; ignored while one is under way.
    Q_INVOKABLE void capture();
    Q_INVOKABLE void enableShortcut();

signals:
    void messageChanged();
    void capturingChanged();
    void lastURLChanged();
    void needsPermissionChanged();
    void modeChanged();
    void shortcutReadyChanged();
    void showsResultChanged();

private:
    Task<void> takeScreenshot(ScreenshotMode mode);
    void save(const QImage& picture);
    void fail(const Error& error);

    // `result`: the message reports a saved picture.
    void setMessage(const QString& message, bool result = false);
    void setCapturing(bool capturing);
    void setLastURL(const QString& lastURL);
    void setNeedsPermission(bool needsPermission);

    QString m_message = QStringLiteral("Press Alt three times to select an area");
    bool m_capturing = false;
    QString m_lastURL;
    bool m_needsPermission = false;
    ScreenshotMode m_mode = ScreenshotMode::area;
    bool m_shortcutReady = false;

    bool m_showsResult = false;
    bool m_failed = false;
    ScreenshotTool& m_tool;
};

} // namespace quillet
