/*
 * Turns a notification into an asynchronous D-Bus call and keeps its callbacks until the server
 * reports a choice or a close. send() goes straight to deliver() once the server's capabilities
 * are known; before that it queues, and the reply handler in askCapabilities() empties the queue.
 * deliver() files the actions in m_shown under the id the server returns, where actionInvoked()
 * finds them and notificationClosed() drops them. A failed Notify call forgets the capabilities,
 * so the next send() asks again.
 */
#include "DesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

namespace {

// The "image-data" hint: (iiibiiay) width, height, row stride, alpha,
// bits per sample, channels, pixels.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 8;
    int channels = 3;
    QByteArray data;
};

// The order and types written here are the D-Bus signature itself: Qt works it out by running this
// operator on a default value, so a changed field changes what the server receives.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.data;
    argument.endStructure();
    return argument;
}

// Must read in the order operator<< writes. Registering the type needs both directions, although
// this code only sends pictures.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

} // namespace

// Has to stand outside the namespaces, and before deliver() puts the image in a QVariant.
Q_DECLARE_METATYPE(NotificationImage)

namespace quillet {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultKey = QStringLiteral("default");
// Servers that never say a notification closed must not grow this forever.
constexpr std::size_t shownLimit = 32;

NotificationImage imageHint(const QImage& picture) {
    const QImage scaled = DesktopNotifications::hintImage(picture);
    NotificationImage hint;
    hint.width = scaled.width();
    hint.height = scaled.height();
    // The stride is sent because QImage pads rows to four bytes: an RGB row 5 pixels wide is 15
    // bytes of colour but 16 in memory.
    hint.rowStride = static_cast<int>(scaled.bytesPerLine());
    hint.hasAlpha = scaled.hasAlphaChannel();
    hint.channels = hint.hasAlpha ? 4 : 3;
    // Copies the pixels, since scaled and its buffer are gone when this returns.
    hint.data = QByteArray(reinterpret_cast<const char*>(scaled.constBits()),
                           static_cast<qsizetype>(scaled.sizeInBytes()));
    return hint;
}

// Quillet's name, and its desktop entry and icon, whatever the process
// calls itself.
const QString appName = QStringLiteral("Quillet");
// Serves twice in deliver(): as the desktop-entry hint and as the icon name argument.
const QString desktopEntry = QStringLiteral("quillet");

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : QObject(parent) {
    // Needed before an image hint can be marshalled; registering again for a second instance is
    // harmless.
    qDBusRegisterMetaType<NotificationImage>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Heard from whichever process owns the name, also one that starts later.
    bus.connect(service, objectPath, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(service, objectPath, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() = default;

QImage DesktopNotifications::hintImage(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    QImage scaled = picture;
    // Larger pictures shrink with their proportions kept, so 1920x1080 becomes 256x144; smaller
    // ones are not enlarged.
    if (picture.width() > imageSide || picture.height() > imageSide) {
        scaled =
            picture.scaled(imageSide, imageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A format with an alpha channel says nothing of the pixels: a screenshot
    // is opaque, and goes without one.
    bool transparent = false;
    // Converting to ARGB32 lets the rows be read as QRgb whatever the source format. The search
    // ends at the first pixel that is not fully opaque.
    if (scaled.hasAlphaChannel()) {
        const QImage argb = scaled.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height() && !transparent; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            transparent = std::any_of(line, line + argb.width(),
                                      [](QRgb pixel) { return qAlpha(pixel) != 255; });
        }
    }
    // Both formats store 8-bit channels in R, G, B order on any machine, which is what the hint's
    // defaults and imageHint()'s channel count rely on.
    return scaled.convertToFormat(transparent ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

void DesktopNotifications::send(DesktopNotification notification) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    // Tests whether the answer is known, not what it is: a server without markup also gets its
    // notifications at once.
    if (m_bodyMarkup) {
        deliver(std::move(notification));
        return;
    }
    // Queued before asking; if a request is already under way, its reply delivers this one too.
    m_waiting.push_back(std::move(notification));
    askCapabilities();
}

void DesktopNotifications::askCapabilities() {
    if (m_asking) {
        return;
    }
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface,
                                                       QStringLiteral("GetCapabilities"));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Cleared ahead of the error return, or a failed request would block later ones for good.
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *w;
        // Empties the queue in both outcomes. After an error the taken notifications are dropped,
        // not kept for a later server.
        auto waiting = std::exchange(m_waiting, {});
        // No server: nothing to show, and the next notification asks
        // again, in case one has started since.
        if (reply.isError()) {
            return;
        }
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        for (DesktopNotification& notification : waiting) {
            deliver(std::move(notification));
        }
    });
}

void DesktopNotifications::deliver(DesktopNotification notification) {
    QStringList actions;
    // The list is flat, key then label. The default action goes in twice, first under the reserved
    // key: actions "open" and "copy" with "open" as default give the keys default, open, copy.
    for (const DesktopNotification::Action& action : notification.actions) {
        if (action.key == notification.defaultAction) {
            actions << defaultKey << action.label;
        }
    }
    for (const DesktopNotification::Action& action : notification.actions) {
        actions << action.key << action.label;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    if (!notification.image.isNull()) {
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(imageHint(notification.image)));
    }
    // A server that reads markup needs "<" and "&" escaped to show them as typed; one that does
    // not would show the escapes themselves.
    const QString body =
        m_bodyMarkup.value_or(false) ? notification.body.toHtmlEscaped() : notification.body;

    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("Notify"));
    // Argument order and types must match the Notify method. 0u replaces no earlier notification,
    // and -1 leaves the display time to the server.
    call << appName << 0u << desktopEntry << notification.title << body << actions << hints << -1;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The notification moves into the handler because its actions can be filed only once the reply
    // brings an id; mutable lets them be moved out again.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification = std::move(notification)](QDBusPendingCallWatcher* w) mutable {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    // The server went away since it answered: ask again next time.
                    m_bodyMarkup.reset();
                    return;
                }
                if (notification.actions.empty()) {
                    return;
                }
                std::vector<DesktopNotification::Action> actions = std::move(notification.actions);
                // Stores a copy of the default action under the reserved key, so actionInvoked()
                // handles a click on the notification by the same key comparison as a button.
                const auto chosen =
                    std::find_if(actions.begin(), actions.end(), [&](const auto& action) {
                        return action.key == notification.defaultAction;
                    });
                if (chosen != actions.end()) {
                    DesktopNotification::Action click = *chosen;
                    click.key = defaultKey;
                    actions.push_back(std::move(click));
                }
                m_shown[reply.value()] = std::move(actions);
                // The map is ordered by id, so the lowest goes first, which is the oldest where
                // the server counts upwards. A 33rd entry pushes one out, and its buttons then do
                // nothing.
                while (m_shown.size() > shownLimit) {
                    m_shown.erase(m_shown.begin());
                }
            });
}

// Ids not in m_shown are ignored, as the signal can concern another program's notification. The
// entry stays after an action has run, until the server reports the close or the limit drops it.
void DesktopNotifications::actionInvoked(uint id, const QString& key) {
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end()) {
        return;
    }
    for (const DesktopNotification::Action& action : shown->second) {
        if (action.key == key && action.run) {
            // The action may send a notification of its own.
            const auto run = action.run;
            // Runs the copy, so the callable survives if the entry is erased meanwhile, for
            // instance in a nested event loop. Returning at once leaves the possibly stale
            // iterator untouched.
            run();
            return;
        }
    }
}

// Erasing an id that was never stored does nothing, so notifications without actions need no
// check.
void DesktopNotifications::notificationClosed(uint id, uint) {
    m_shown.erase(id);
}

} // namespace quillet
