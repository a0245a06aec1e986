#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quillet {

// One notification as Quillet sends it.
struct DesktopNotification {
    struct Action {
        // The action's key on the bus, and the button's text.
        QString key;
        QString label;
        std::function<void()> run;
    };

    QString title;
    // Plain text; lines apart with "\n".
    QString body;
    // Shown beside the text where the server shows pictures; none when null.
    QImage image;
    std::vector<Action> actions;
    // The key of the action a click on the notification itself runs, or empty.
    QString defaultAction;
};

// Sends notifications to the desktop's notification server
// (org.freedesktop.Notifications on the session bus) and runs an action when
// the user picks it. Without a session bus or a server nothing is shown and
// nothing fails. Main thread only; every call to the server is asynchronous.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // The picture of the image hint fits in a square this many pixels wide.
    static constexpr int imageSide = 256;

    explicit DesktopNotifications(QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void send(DesktopNotification notification);

    // The picture as the image hint carries it: scaled down to fit
    // imageSide, RGB (RGBA where it has transparency), 8 bits a channel.
    static QImage hintImage(const QImage& picture);

private slots:
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    void askCapabilities();
    void deliver(DesktopNotification notification);

    // Whether the server reads markup in the body; asked once it answers.
    std::optional<bool> m_bodyMarkup;
    bool m_asking = false;
    // Sent while the capabilities were asked for.
    std::vector<DesktopNotification> m_waiting;
    // The actions of the notifications on screen, by the server's id.
    std::map<uint, std::vector<DesktopNotification::Action>> m_shown;
};

} // namespace quillet
