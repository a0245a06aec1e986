#include "TrayIcon.h"

#include "capture/DesktopShell.h"
#include "design/VeskDesign.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace quillet {

namespace {
const QString kIdleToolTip = QStringLiteral("Quillet — capture controls");
const QString kIdleLabel = QStringLiteral("Quillet capture controls");

QIcon iconIn(const QColor& color) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(VeskDesign::menuBarImage(color, ratio)));
    }
    return icon;
}

// The XEmbed tray icon is a top-level widget of Qt's own, embedded by the tray.
QWidget* trayWidget() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (QByteArray(w->metaObject()->className()).contains("SystemTrayIcon") ||
            w->objectName().contains(u"SystemTrayIcon")) {
            return w;
        }
    }
    return nullptr;
}
} // namespace

TrayIcon::TrayIcon(DesktopShell& shell, QObject* parent)
    : QObject(parent)
    , m_shell(shell) {
    m_idleColor = idleColor();
    m_icon.setIcon(iconIn(m_idleColor));
    m_icon.setToolTip(kIdleToolTip);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                // A second click soon after the first arrives as a double click;
                // each click still toggles.
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                    emit clicked();
                }
            });
    m_icon.show();
    setAccessibleLabel(kIdleLabel);
    // The tray embeds the icon a moment after it is shown, and only then does
    // its geometry say where it is and is there a background to match. Until
    // then the icon reports its own unembedded place.
    m_unembedded = m_icon.geometry();
    m_embedWatch.setInterval(100);
    connect(&m_embedWatch, &QTimer::timeout, this, [this] {
        const QRect now = m_icon.geometry();
        const bool embedded = !now.isEmpty() && now != m_unembedded;
        if (!embedded && ++m_embedChecks < 30) {
            return;
        }
        m_embedWatch.stop();
        m_placed = true;
        setAccessibleLabel(m_accessibleLabel);
        if (!m_recording) {
            updateIdleColor();
        }
        emit placedChanged();
    });
    m_embedWatch.start();
}

TrayIcon::~TrayIcon() = default;

QRect TrayIcon::geometry() const {
    return m_placed && m_icon.isVisible() ? m_icon.geometry() : QRect();
}

QColor TrayIcon::foregroundFor(const QColor& background) {
    return background.lightnessF() < 0.55 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor TrayIcon::idleColor() const {
    if (auto color = m_shell.trayForegroundColor()) {
        return *color;
    }
    if (auto background = m_shell.colorAround(geometry())) {
        return foregroundFor(*background);
    }
    return QGuiApplication::palette().color(QPalette::WindowText);
}

void TrayIcon::updateIdleColor() {
    const QColor color = idleColor();
    if (color != m_idleColor) {
        m_idleColor = color;
        m_icon.setIcon(iconIn(m_idleColor));
    }
}

void TrayIcon::showIdle() {
    if (m_recording) {
        m_recording = false;
        m_icon.setIcon(iconIn(m_idleColor));
    }
    m_icon.setToolTip(kIdleToolTip);
    setAccessibleLabel(kIdleLabel);
}

void TrayIcon::showRecording(const QString& elapsed, bool paused) {
    if (!m_recording) {
        m_recording = true;
        m_icon.setIcon(iconIn(VeskDesign::recordingColor()));
    }
    const QString label = (paused ? QStringLiteral("Quillet, recording paused at ")
                                  : QStringLiteral("Quillet, recording ")) +
                          elapsed + QStringLiteral(". Open controls");
    m_icon.setToolTip(label);
    setAccessibleLabel(label);
}

void TrayIcon::setAccessibleLabel(const QString& label) {
    m_accessibleLabel = label;
    if (QWidget* w = trayWidget()) {
        w->setAccessibleName(label);
        // The icon's X11 window name is what tray hosts and their screen
        // readers can read of it.
        w->setWindowTitle(label);
    }
}

void TrayIcon::remove() {
    m_icon.hide();
}

} // namespace quillet
