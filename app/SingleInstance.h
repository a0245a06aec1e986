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
