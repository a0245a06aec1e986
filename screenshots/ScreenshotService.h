#pragma once

#include "ScreenshotMode.h"

#include <QObject>
#include <QString>

namespace quillet {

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

public:
    explicit ScreenshotService(QObject* parent = nullptr);
    ~ScreenshotService() override;

    QString message() const { return m_message; }
    bool capturing() const { return m_capturing; }
    QString lastURL() const { return m_lastURL; }
    bool needsPermission() const { return m_needsPermission; }
    ScreenshotMode mode() const { return m_mode; }
    void setMode(ScreenshotMode mode);
    bool shortcutReady() const { return m_shortcutReady; }

    Q_INVOKABLE void capture();
    Q_INVOKABLE void enableShortcut();

signals:
    void messageChanged();
    void capturingChanged();
    void lastURLChanged();
    void needsPermissionChanged();
    void modeChanged();
    void shortcutReadyChanged();

private:
    QString m_message = QStringLiteral("Press Alt three times to select an area");
    bool m_capturing = false;
    QString m_lastURL;
    bool m_needsPermission = false;
    ScreenshotMode m_mode = ScreenshotMode::area;
    bool m_shortcutReady = false;
};

} // namespace quillet
