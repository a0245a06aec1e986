#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>

class QMenu;
class QQuickItem;

namespace quillet {

// A menu in its own popup window under a Qt Quick item, so it is never
// clipped by the small panel. Entries are {"text", "value"} maps; with
// `checkable` the entry equal to `current` carries a check mark.
class VeskMenu : public QObject {
    Q_OBJECT
    // The menu's accessible name.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged)
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)

public:
    explicit VeskMenu(QObject* parent = nullptr);
    ~VeskMenu() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool checkable() const { return m_checkable; }
    void setCheckable(bool checkable);
    bool opened() const;

    Q_INVOKABLE void popup(QQuickItem* anchor, const QVariantList& entries,
                           const QVariant& current = {});
    Q_INVOKABLE void close();

signals:
    void titleChanged();
    void checkableChanged();
    void openedChanged();
    void triggered(const QVariant& value);

private:
    // Styled as the panel it opens from.
    void style(QMenu& menu);

    QString m_title;
    bool m_checkable = false;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace quillet
