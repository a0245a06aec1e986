#include "QmlHarness.h"

#include "ui/QuilletQml.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace quillet::test {

// Each preference is written whether on or off, so a value left by an earlier harness in the same
// process cannot carry over. This happens before the engine is configured.
QmlHarness::QmlHarness(Preferences preferences) {
    auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
    qputenv("QUILLET_REDUCE_MOTION", flag(preferences.reduceMotion));
    qputenv("QUILLET_REDUCE_TRANSPARENCY", flag(preferences.reduceTransparency));
    qputenv("QUILLET_INCREASE_CONTRAST", flag(preferences.increaseContrast));
    qputenv("QUILLET_COLOR_SCHEME", preferences.dark ? "dark" : "light");
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    configureQuilletQml(m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(600, 400);
}

QmlHarness::~QmlHarness() {
    // The items go before the window they are shown in, and both go before the engine, which as a
    // member is destroyed after this body.
    m_objects.clear();
    m_window.reset();
}

QQuickItem* QmlHarness::create(const QString& qml, const QVariantMap& properties) {
    QQmlComponent component(&m_engine);
    const QString source =
        QStringLiteral("import QtQuick\nimport Quillet.Ui\nimport \"qrc:/quillet/ui/qml\"\n") + qml;
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/quillet/ui/qml/Test.qml")));
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // Held here until it proves to be an item, so an early return deletes it.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        return nullptr;
    }
    // This sets only the visual parent; ownership stays with m_objects.
    item->setParentItem(m_window->contentItem());
    m_objects.push_back(std::move(object));
    return item;
}

QImage QmlHarness::render() {
    if (!m_window->isVisible()) {
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    return m_window->grabWindow();
}

namespace {
// Items made by a Repeater are visual children only, so walk both trees.
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) {
        return nullptr;
    }
    // The object tree is searched first, as one call covers its whole depth. The visual children
    // follow only when that finds nothing.
    if (auto* item = root->findChild<QQuickItem*>(name)) {
        return item;
    }
    for (QQuickItem* c : root->childItems()) {
        if (c->objectName() == name) {
            return c;
        }
        if (auto* item = find(c, name)) {
            return item;
        }
    }
    return nullptr;
}
} // namespace

QQuickItem* child(QQuickItem* root, const char* name) {
    QQuickItem* item = find(root, QString::fromLatin1(name));
    if (!item) {
        // Thrown, so the test fails here instead of crashing later.
        throw std::runtime_error(std::string("no item named ") + name);
    }
    return item;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending, so the short sleep keeps the
        // loop from using a whole core.
        QThread::msleep(2);
    }
    return true;
}

// A null item counts as not shown: the loop is skipped and the last line returns false.
bool shown(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible()) {
            return false;
        }
    }
    return item != nullptr;
}

void click(QQuickItem* item) {
    ASSERT_TRUE(item);
    QQuickWindow* window = item->window();
    ASSERT_TRUE(window);
    if (!window->isVisible()) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Mouse events take window coordinates. An unscaled 40 by 20 item at (100, 50) is pressed at
    // (120, 60), and whatever lies on top there receives the click.
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

namespace {
// A missing interface is recorded as a test failure but still returned as null, so callers have to
// check before using it.
QAccessibleInterface* accessibleOf(QQuickItem* item) {
    QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    EXPECT_TRUE(iface);
    return iface;
}
} // namespace

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* iface = accessibleOf(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QString accessibleDescription(QQuickItem* item) {
    QAccessibleInterface* iface = accessibleOf(item);
    return iface ? iface->text(QAccessible::Description) : QString();
}

QAccessible::State accessibleState(QQuickItem* item) {
    QAccessibleInterface* iface = accessibleOf(item);
    return iface ? iface->state() : QAccessible::State();
}

// No window or position is involved, so unlike click() this does not notice an item that is
// covered by another.
void accessiblePress(QQuickItem* item) {
    QAccessibleInterface* iface = accessibleOf(item);
    ASSERT_TRUE(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace quillet::test
