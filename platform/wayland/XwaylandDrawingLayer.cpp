#include "XwaylandDrawingLayer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace quillet::wayland {

namespace {

// The helper starts a Qt application and shows two windows.
constexpr int startTimeoutMs = 10000;
constexpr int finishTimeoutMs = 3000;

QJsonArray rectArray(const QRectF& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

XwaylandDrawingLayer::XwaylandDrawingLayer(QString program, QString x11Display)
    : m_program(std::move(program))
    , m_display(std::move(x11Display)) {}

XwaylandDrawingLayer::~XwaylandDrawingLayer() {
    close();
}

bool XwaylandDrawingLayer::available() const {
    return !m_display.isEmpty() && QFileInfo(m_program).isExecutable();
}

bool XwaylandDrawingLayer::running() const {
    return m_process && m_process->state() == QProcess::Running;
}

bool XwaylandDrawingLayer::start(const QRectF& rect) {
    close();
    if (!available()) {
        return false;
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An X11 client of Xwayland, whatever session it was started from.
    environment.insert(QLatin1String(drawingLayerVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUILLET_PLATFORM"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this] { readMessages(); });
    m_ready.reset();
    m_timeline.reset();
    m_pending.clear();
    m_process->start(m_program, {});
    if (!m_process->waitForStarted(startTimeoutMs)) {
        qWarning("The drawing layer could not start: %s", qPrintable(m_process->errorString()));
        m_process.reset();
        return false;
    }
    send({{QStringLiteral("start"), rectArray(rect)}});
    if (!waitFor(QStringLiteral("ready"), startTimeoutMs)) {
        qWarning("The drawing layer did not show.");
        close();
        return false;
    }
    return true;
}

void XwaylandDrawingLayer::setGeometry(const QRectF& rect) {
    send({{QStringLiteral("geometry"), rectArray(rect)}});
}

void XwaylandDrawingLayer::setVisible(bool visible) {
    send({{QStringLiteral("visible"), visible}});
}

void XwaylandDrawingLayer::select(const QString& tool) {
    send({{QStringLiteral("tool"), tool}});
}

QByteArray XwaylandDrawingLayer::finish() {
    if (!running()) {
        close();
        return {};
    }
    m_timeline.reset();
    send({{QStringLiteral("finish"), true}});
    const std::optional<QJsonValue> timeline = waitFor(QStringLiteral("timeline"), finishTimeoutMs);
    close();
    return timeline ? timeline->toString().toUtf8() : QByteArray();
}

void XwaylandDrawingLayer::close() {
    if (!m_process) {
        return;
    }
    // Its input closed, the helper ends; one that does not is ended.
    m_process->disconnect();
    if (m_process->state() == QProcess::Running) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(1000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
}

void XwaylandDrawingLayer::send(const QJsonObject& message) {
    if (running()) {
        m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    }
}

void XwaylandDrawingLayer::readMessages() {
    if (!m_process) {
        return;
    }
    m_pending += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.contains(QLatin1String("ready"))) {
            m_ready = message.value(QLatin1String("ready"));
        }
        if (message.contains(QLatin1String("timeline"))) {
            m_timeline = message.value(QLatin1String("timeline"));
        }
        if (message.contains(QLatin1String("tool")) && onTool) {
            onTool(message.value(QLatin1String("tool")).toString());
        }
        if (message.contains(QLatin1String("stop")) && onStop) {
            onStop();
        }
    }
}

std::optional<QJsonValue> XwaylandDrawingLayer::waitFor(const QString& key, int ms) {
    std::optional<QJsonValue>& slot = key == QLatin1String("ready") ? m_ready : m_timeline;
    const QDeadlineTimer deadline(ms);
    while (!slot && running() && !deadline.hasExpired()) {
        if (m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            readMessages();
        }
    }
    if (!slot && m_process) {
        readMessages();
    }
    return slot;
}

} // namespace quillet::wayland
