#include "VeskMenu.h"

#include "QuilletQml.h"
#include "VeskDesign.h"

#include <QActionGroup>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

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
    style(*menu);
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
            close();
            emit triggered(value);
        });
    }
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
            menu->winId();
            menu->windowHandle()->setTransientParent(host);
        }
    }
    menu->popup(at);
    emit openedChanged();
}

void VeskMenu::style(QMenu& menu) {
    QQmlEngine* engine = qmlEngine(this);
    VeskDesign* vesk = engine ? veskDesign(*engine) : nullptr;
    if (!vesk) {
        return;
    }
    // The panel's own colours and corners, the hovered entry in its grey.
    const QColor window = vesk->windowBackground();
    const QColor text = vesk->primary();
    const auto rgba = [](const QColor& c, double alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(int(std::round(c.alphaF() * alpha * 255)));
    };
    const bool rounded = vesk->compositing();
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setAttribute(Qt::WA_TranslucentBackground, rounded);
    QPalette colours = menu.palette();
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::Base, window);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::ButtonText, text);
    colours.setColor(QPalette::Highlight, vesk->withAlpha(text, 0.12));
    colours.setColor(QPalette::HighlightedText, text);
    menu.setPalette(colours);
    menu.setStyleSheet(
        QStringLiteral(
            "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
            " padding: 6px; font-size: 12px; }"
            "QMenu::item { padding: 6px 18px 6px 24px; border-radius: 7px;"
            " background: transparent; }"
            "QMenu::item:selected { background: %5; }"
            "QMenu::item:disabled { color: %6; }")
            .arg(window.name(), text.name(), rgba(text, 0.15), QString::number(rounded ? 12 : 0),
                 rgba(text, 0.1), rgba(text, 0.4)));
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
