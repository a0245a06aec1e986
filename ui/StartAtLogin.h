#pragma once

#include <QObject>
#include <QString>

namespace quillet {

// The "Start Quillet when you log in" option: an XDG autostart entry,
// quillet.desktop in the user's autostart folder ($XDG_CONFIG_HOME/autostart,
// else ~/.config/autostart). The option is read back from the disk every
// time, so it says what the next login will do, whoever changed the file.
// Main thread only.
class StartAtLogin : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // Why the last change did not reach the disk; empty when it did.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit StartAtLogin(QObject* parent = nullptr);

    // The user's entry.
    static QString entryPath();
    // The entry a login starts Quillet with: this program, as it runs now.
    static QByteArray entryText(const QString& program);
    // Whether the entry at `path`, if any, starts something at login.
    static bool startsAtLogin(const QString& path);

    bool enabled() const { return m_enabled; }
    // Writes the entry, or removes it (or, where the system's folders hold
    // one, hides it), then reads the disk again.
    void setEnabled(bool enabled);
    QString error() const { return m_error; }

    // Reads the disk again; the panel calls it when the options open.
    Q_INVOKABLE void refresh();

signals:
    void enabledChanged();
    void errorChanged();

private:
    // The entry of that name in the system's autostart folders, if any.
    static QString systemEntryPath();
    void write(const QByteArray& text);
    void setError(const QString& error);

    bool m_enabled = false;
    QString m_error;
};

} // namespace quillet
