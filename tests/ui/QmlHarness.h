#pragma once

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace quillet::test {

// The desktop settings a harness runs with (set through the environment
// overrides, so the machine's own settings never leak in).
struct Preferences {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool dark = false;
};

// One QML engine configured like the panel's, and a window to put items in.
class QmlHarness {
public:
    explicit QmlHarness(Preferences preferences = {});
    ~QmlHarness();

    QQmlEngine& engine() { return m_engine; }
    QQuickWindow& window() { return *m_window; }

    // Creates `qml` (with QtQuick, Quillet.Ui and the interface's files
    // imported) inside the window; fails the test on errors.
    QQuickItem* create(const QString& qml, const QVariantMap& properties = {});
    // Renders the window and returns its picture.
    QImage render();

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// Spins the event loop until `done` holds or `timeoutMs` passes; for what
// the window system answers (geometry, exposure), never for our own timers.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A C++ bool as QML source text.
inline QString qmlBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A descendant by objectName; fails the test when missing.
QQuickItem* child(QQuickItem* root, const char* name);
// Whether the item and all its ancestors are visible.
bool shown(QQuickItem* item);
// Presses an item the way a pointer does: press and release at its centre.
void click(QQuickItem* item);
// What a screen reader sees of an item.
QString accessibleName(QQuickItem* item);
QString accessibleDescription(QQuickItem* item);
QAccessible::State accessibleState(QQuickItem* item);
// Invokes the accessibility press action, as AT-SPI's doAction does.
void accessiblePress(QQuickItem* item);

} // namespace quillet::test
