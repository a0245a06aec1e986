#pragma once

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quillet {

class DesktopShell;

// Quillet's tray icon: the mark in the tray's own light or dark colour, red
// while recording. Tray protocols show no text beside an icon, so the
// recording time goes into the tool tip and the accessible label.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(DesktopShell& shell, QObject* parent = nullptr);
    ~TrayIcon() override;

    void showIdle();
    void showRecording(const QString& elapsed, bool paused = false);
    void remove();

    bool recording() const { return m_recording; }
    QString toolTip() const { return m_icon.toolTip(); }
    QString accessibleLabel() const { return m_accessibleLabel; }
    // The icon's place on screen; empty when the tray does not say, or has
    // not embedded the icon yet.
    QRect geometry() const;
    bool placed() const { return m_placed; }

    // The foreground colour for a tray whose background is `background`.
    static QColor foregroundFor(const QColor& background);

signals:
    void clicked();
    // The tray has embedded the icon (or, after a while, never said where).
    void placedChanged();

private:
    void setAccessibleLabel(const QString& label);
    void updateIdleColor();
    QColor idleColor() const;

    DesktopShell& m_shell;
    QSystemTrayIcon m_icon;
    bool m_recording = false;
    QString m_accessibleLabel;
    QColor m_idleColor;
    QTimer m_embedWatch;
    QRect m_unembedded;
    int m_embedChecks = 0;
    bool m_placed = false;
};

} // namespace quillet
