/*
 * Builds a fresh QMenu from a list of maps on each popup() call, shows it without blocking, and
 * reports the choice through triggered(). m_menu keeps the menu until close() or the next popup(),
 * even after the user dismisses it, so opened() also checks visibility. openedChanged() is emitted
 * around both showing and hiding to make bindings read it again.
 */
#include "VeskMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillet {

VeskMenu::VeskMenu(QObject* parent)
    : QObject(parent) {}

// Defined here, where QMenu is a complete type, because unique_ptr needs that to delete it.
VeskMenu::~VeskMenu() = default;

void VeskMenu::setTitle(const QString& title) {
    if (m_title == title) {
        return;
    }
    m_title = title;
    emit titleChanged();
}

void VeskMenu::setCheckable(bool checkable) {
    if (m_checkable == checkable) {
        return;
    }
    m_checkable = checkable;
    emit checkableChanged();
}

bool VeskMenu::opened() const {
    return m_menu && m_menu->isVisible();
}

void VeskMenu::popup(QQuickItem* anchor, const QVariantList& entries, const QVariant& current) {
    close();
    m_menu = std::make_unique<QMenu>();
    QMenu* menu = m_menu.get();
    menu->setTitle(m_title);
    menu->setAccessibleName(m_title);
    auto* group = new QActionGroup(menu);
    group->setExclusive(m_checkable);
    for (const QVariant& item : entries) {
        const QVariantMap entry = item.toMap();
        QAction* action = menu->addAction(entry.value(QStringLiteral("text")).toString());
        const QVariant value = entry.value(QStringLiteral("value"));
        action->setEnabled(entry.value(QStringLiteral("enabled"), true).toBool());
        if (m_checkable) {
            action->setCheckable(true);
            action->setChecked(value == current);
            group->addAction(action);
        }
        // Triggered by a click, a key or a screen reader's press alike.
        connect(action, &QAction::triggered, this, [this, value] {
            // Closed before emitting, so a handler that calls popup() again does not get its new
            // menu closed here.
            close();
            emit triggered(value);
        });
    }
    // aboutToHide fires while the menu is still visible; queued, the notification arrives once
    // opened() can read false.
    connect(menu, &QMenu::aboutToHide, this, &VeskMenu::openedChanged, Qt::QueuedConnection);
    // Opened at the current choice, so the arrow keys start from it.
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            menu->setActiveAction(action);
        }
    }
    QPoint at;
    if (anchor) {
        at = anchor->mapToGlobal(QPointF(0, anchor->height() + 2)).toPoint();
        if (QWindow* host = anchor->window()) {
            // Forces the native window to exist, as windowHandle() may be null before that.
            menu->winId();
            menu->windowHandle()->setTransientParent(host);
        }
    }
    menu->popup(at);
    emit openedChanged();
}

void VeskMenu::close() {
    if (!m_menu) {
        return;
    }
    // Closing from inside the action's own signal: destroy it later.
    QMenu* menu = m_menu.release();
    // Disconnected first, so hide() does not announce the same change as the emit below.
    menu->disconnect(this);
    menu->hide();
    menu->deleteLater();
    emit openedChanged();
}

} // namespace quillet
