#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quillet {

// One Quillet per user and display. A second launch asks the running one to
// show itself and then exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket path for this user's session on this display.
    static QString defaultName();
    // What names the display whichever way it is spelled: an X display's
    // host (empty when local) and number (":0", ":0.0" and "unix:0" are one
    // display), or the Wayland socket's full path. Empty without a display.
    static QString displayKey(const QString& x11Display, const QString& waylandDisplay,
                              const QString& runtimeFolder);
    // Where this user's sockets live: the login's runtime folder
    // (/run/user/<uid>) whether or not XDG_RUNTIME_DIR says so, else a folder
    // of our own in the temporary folder, private to the user.
    static QString socketFolder();

    // True when this process is now the one instance. False when another one
    // runs; it has been asked to reopen.
    bool claim();

signals:
    // Another launch asked this instance to show itself.
    void reopenRequested();

private:
    bool askRunningInstance();

    QString m_name;
    QLocalServer m_server;
};

} // namespace quillet
