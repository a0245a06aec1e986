#include "ScreenCastPortal.h"

#include "PortalRequest.h"
#include "base/Continuation.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <fcntl.h>
#include <unistd.h>

namespace quillet::wayland {

namespace {

constexpr const char* screenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

// Response 1 is the user's "no"; anything else that is not success fails.
bool cancelled(const PortalResponse& response) {
    return response.code == 1;
}

// The portal gives no words for its failures: ours say which step failed.
void check(const PortalResponse& response, const QString& failure) {
    if (response.code != 0) {
        throw portalError(failure);
    }
}

// Reads a D-Bus structure of two integers, used for a position and for a size alike. A property
// that is absent arrives as an invalid variant and gives nothing.
std::optional<QPoint> pointOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    // Must be const: the const overloads of beginStructure() and its kin read, the others write.
    const QDBusArgument arg = value.value<QDBusArgument>();
    int x = 0;
    int y = 0;
    arg.beginStructure();
    arg >> x >> y;
    arg.endStructure();
    return QPoint(x, y);
}

// Reads an array of (node, properties) structures. An entry (42, {size: (1280, 720), source_type:
// 2}) becomes node 42, a window of 1280x720 without a position. A value of another kind gives an
// empty list, which choose() treats as a failure.
std::vector<PortalStream> streamsOf(const QVariant& value) {
    std::vector<PortalStream> streams;
    if (!value.canConvert<QDBusArgument>()) {
        return streams;
    }
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        PortalStream stream;
        QVariantMap properties;
        arg.beginStructure();
        arg >> stream.node >> properties;
        arg.endStructure();
        stream.position = pointOf(properties.value(QStringLiteral("position")));
        if (auto size = pointOf(properties.value(QStringLiteral("size")))) {
            stream.size = QSize(size->x(), size->y());
        }
        // A stream that does not say its type counts as a monitor, as does any value but 2.
        const uint32_t type = properties.value(QStringLiteral("source_type"), uint32_t(1)).toUInt();
        stream.sourceType = type == 2 ? SourceType::window : SourceType::monitor;
        streams.push_back(stream);
    }
    arg.endArray();
    return streams;
}

// Resumes with the reply of a plain method call, or throws its error.
Task<QDBusMessage> callPortal(QDBusConnection bus, QString method, QVariantList arguments) {
    co_return co_await withContinuation<QDBusMessage>([&](Resumer<QDBusMessage> resumer) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
            QString::fromLatin1(screenCastInterface), method);
        call.setArguments(arguments);
        // After 30 seconds without an answer the reply is an error message and the call fails like
        // any other.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 30000));
        // The inner lambda runs after the outer one has returned, so it captures by value. The
        // watcher is deleted later, not at once, because this is its own signal.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, resumer] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ErrorMessage) {
                resumer.fail(portalError(reply.errorMessage()));
            } else {
                resumer.resume(reply);
            }
        });
    });
}

} // namespace

ScreenCastSession::ScreenCastSession(QDBusConnection bus, QString handle)
    : m_bus(std::move(bus))
    , m_handle(std::move(handle)) {
    // Subscribed on construction, before the chooser is shown, so that choose() can notice a
    // session that ended while it was waiting.
    m_bus.connect(QString::fromLatin1(portalService), m_handle,
                  QString::fromLatin1(sessionInterface), QStringLiteral("Closed"), this,
                  SLOT(closedByDesktop()));
}

ScreenCastSession::~ScreenCastSession() {
    close();
}

int ScreenCastSession::duplicatePipeWireFd() const {
    // The 3 asks for a descriptor above standard input, output and error; CLOEXEC keeps it out of
    // programs started later.
    return m_pipeWireFd >= 0 ? ::fcntl(m_pipeWireFd, F_DUPFD_CLOEXEC, 3) : -1;
}

void ScreenCastSession::close() {
    // Comes before the m_closed check because closedByDesktop() leaves the descriptor open: it
    // must be released here even when the desktop ended the session first.
    if (m_pipeWireFd >= 0) {
        ::close(m_pipeWireFd);
        m_pipeWireFd = -1;
    }
    if (m_closed) {
        return;
    }
    // Set before the calls below, so a second close(), such as the destructor's, sends nothing
    // more.
    m_closed = true;
    // Unsubscribing first keeps our own Close from coming back as a `closed` signal.
    m_bus.disconnect(QString::fromLatin1(portalService), m_handle,
                     QString::fromLatin1(sessionInterface), QStringLiteral("Closed"), this,
                     SLOT(closedByDesktop()));
    // The reply is not awaited, as the destructor comes through here and cannot wait.
    m_bus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(portalService), m_handle,
                                                   QString::fromLatin1(sessionInterface),
                                                   QStringLiteral("Close")));
}

void ScreenCastSession::closedByDesktop() {
    if (m_closed) {
        return;
    }
    // Marks the session as ended so that close() will not send Close for it; the descriptor stays
    // until close().
    m_closed = true;
    emit closed();
}

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

Task<uint32_t> ScreenCastPortal::availableCursorModes() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments(
        {QString::fromLatin1(screenCastInterface), QStringLiteral("AvailableCursorModes")});
    const QDBusConnection bus = m_bus;
    const QDBusMessage reply =
        co_await withContinuation<QDBusMessage>([&](Resumer<QDBusMessage> resumer) {
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                             [watcher, resumer] {
                                 watcher->deleteLater();
                                 // Unlike callPortal(), this resumes with error replies too, since
                                 // the error's name decides below between "no cursor modes" and a
                                 // real failure.
                                 resumer.resume(watcher->reply());
                             });
        });
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Version 1 of the interface has no cursor modes.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty")) {
            co_return 0;
        }
        throw portalError(reply.errorMessage());
    }
    // Properties.Get wraps its value in a variant. An empty or odd reply falls through to 0, the
    // same as no modes.
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    co_return value.toUInt();
}

Task<std::shared_ptr<ScreenCastSession>> ScreenCastPortal::choose(SourceType type,
                                                                  bool showsCursor) {
    const uint32_t modes = co_await availableCursorModes();
    CursorMode cursor = CursorMode::none;
    if (modes & uint32_t(CursorMode::metadata)) {
        cursor = CursorMode::metadata;
    } else if (showsCursor && (modes & uint32_t(CursorMode::embedded))) {
        cursor = CursorMode::embedded;
    } else if (!showsCursor && (modes & uint32_t(CursorMode::hidden))) {
        cursor = CursorMode::hidden;
    }

    const PortalResponse created = co_await requestPortal(
        m_bus, QString::fromLatin1(screenCastInterface), QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), newPortalToken()}});
    if (cancelled(created)) {
        co_return nullptr;
    }
    check(created, QCoreApplication::translate("ScreenCastPortal",
                                               "The desktop could not start screen sharing."));
    const QString handle = created.results.value(QStringLiteral("session_handle")).toString();
    if (handle.isEmpty()) {
        throw portalError(QCoreApplication::translate(
            "ScreenCastPortal", "The desktop's screen sharing gave no session."));
    }
    auto session = std::make_shared<ScreenCastSession>(m_bus, handle);
    session->m_cursorMode = cursor;

    QVariantMap selection{{QStringLiteral("types"), uint32_t(type)},
                          {QStringLiteral("multiple"), false}};
    if (cursor != CursorMode::none) {
        selection.insert(QStringLiteral("cursor_mode"), uint32_t(cursor));
    }
    const PortalResponse selected = co_await requestPortal(
        m_bus, QString::fromLatin1(screenCastInterface), QStringLiteral("SelectSources"),
        {QVariant::fromValue(QDBusObjectPath(handle))}, selection);
    if (cancelled(selected)) {
        co_return nullptr;
    }
    check(selected,
          QCoreApplication::translate("ScreenCastPortal",
                                      "The desktop could not offer screens or windows to share."));

    // The chooser is up until Start answers.
    const PortalResponse started = co_await requestPortal(
        m_bus, QString::fromLatin1(screenCastInterface), QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(handle)), QString()}, {});
    if (cancelled(started)) {
        co_return nullptr;
    }
    check(started,
          QCoreApplication::translate("ScreenCastPortal", "The desktop's screen sharing failed."));
    session->m_streams = streamsOf(started.results.value(QStringLiteral("streams")));
    if (session->m_streams.empty()) {
        throw portalError(QCoreApplication::translate(
            "ScreenCastPortal", "The desktop's screen sharing gave no stream."));
    }
    if (session->isClosed()) {
        throw portalError(QCoreApplication::translate("ScreenCastPortal",
                                                      "The desktop ended the screen sharing."));
    }

    const QDBusMessage remote =
        co_await callPortal(m_bus, QStringLiteral("OpenPipeWireRemote"),
                            {QVariant::fromValue(QDBusObjectPath(handle)), QVariantMap()});
    const auto fd = remote.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (!fd.isValid()) {
        throw portalError(QCoreApplication::translate(
            "ScreenCastPortal", "The desktop's screen sharing gave no PipeWire remote."));
    }
    session->m_pipeWireFd = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    co_return session;
}

} // namespace quillet::wayland
