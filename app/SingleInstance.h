#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QLocalSocket;

namespace quillet {

// What the running instance said to a command.
struct InstanceAnswer {
    bool accepted = true;
    // Why it was not carried out; empty when accepted.
    QString message;

    bool operator==(const InstanceAnswer&) const = default;
};

// One Quillet per user and display. A later launch hands its command to the
// running one, reads the answer and exits.
//
// Between the two, each request is one line of JSON, {"command": NAME}, and
// so is its answer, {"accepted": BOOL, "message": TEXT}; keys that a side
// does not know are ignored, so either can grow. The line "reopen" of older
// launches counts as the command "show".
//
// Whoever connects is outside input: a line longer than a request can be is
// refused whole and its connection closed, and so is a connection that
// leaves its answers unread past a bound, or says nothing for a while; at
// most a few connections are served at once, and later ones are closed.
//
// Main thread only; the asking side blocks for at most a few seconds.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Carries out a command by name ("show", "record-display", ...), on the
    // main thread, and answers at once.
    using Handler = std::function<InstanceAnswer(const QString& command)>;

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

    // Makes this process the one instance and returns none; or, when another
    // one runs, hands it `command` and returns its answer.
    std::optional<InstanceAnswer> claim(const QString& command);
    // Requests that arrive before a handler is set wait for it.
    void setHandler(Handler handler);
    // How long a connection may stay silent before it is closed.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

private:
    std::optional<InstanceAnswer> askRunningInstance(const QString& command);
    void accept(QLocalSocket* socket);
    void readRequests(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QString& command);
    static void drop(QLocalSocket* socket);

    QString m_name;
    QLocalServer m_server;
    Handler m_handler;
    // Requests that came before the handler: the asker and its command.
    QList<std::pair<QPointer<QLocalSocket>, QString>> m_waiting;
    std::chrono::milliseconds m_idleTimeout{10000};
};

} // namespace quillet
