#include "DrawingLayerHost.h"

#include "Translations.h"
#include "annotations/AnnotationDocument.h"
#include "base/Error.h"
#include "platform/linux/PlatformLoader.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <unistd.h>

namespace quillet {

namespace {

QRectF rectFrom(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return a.size() == 4
               ? QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble())
               : QRectF();
}

} // namespace

DrawingLayerHost::DrawingLayerHost(DesktopPlatform& platform)
    : m_platform(platform)
    , m_input(STDIN_FILENO, QSocketNotifier::Read) {
    m_session.setDesktopShell(&m_platform.shell());
    m_session.onStop = [this] { send({{QStringLiteral("stop"), true}}); };
    connect(&m_session, &PresentationSession::toolChanged, this, [this] {
        send({{QStringLiteral("tool"), m_session.toolName()}});
    });
    connect(&m_input, &QSocketNotifier::activated, this, &DrawingLayerHost::readRequests);
}

DrawingLayerHost::~DrawingLayerHost() {
    m_session.close();
}

void DrawingLayerHost::readRequests() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // The recording let go of the layer.
        m_input.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, n);
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonObject request = QJsonDocument::fromJson(m_pending.left(end)).object();
        m_pending.remove(0, end + 1);
        handle(request);
    }
}

void DrawingLayerHost::handle(const QJsonObject& request) {
    if (request.contains(QLatin1String("start"))) {
        // The recording keeps the clock; times here are host time.
        m_session.start(rectFrom(request.value(QLatin1String("start"))), QString(), true,
                        [](double host) { return host; });
        send({{QStringLiteral("ready"), true}});
    }
    if (request.contains(QLatin1String("geometry"))) {
        m_session.updateGeometry(rectFrom(request.value(QLatin1String("geometry"))));
    }
    if (request.contains(QLatin1String("visible"))) {
        m_session.setVisible(request.value(QLatin1String("visible")).toBool());
    }
    if (request.contains(QLatin1String("tool"))) {
        m_session.selectTool(request.value(QLatin1String("tool")).toString());
    }
    if (request.contains(QLatin1String("finish"))) {
        QByteArray document;
        try {
            document = AnnotationDocument::encode(m_session.finish());
        } catch (const Error& error) {
            qWarning("The drawings could not be handed over: %s", qPrintable(error.description()));
        }
        send({{QStringLiteral("timeline"), QString::fromUtf8(document)}});
    }
}

void DrawingLayerHost::send(const QJsonObject& message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int runDrawingLayer(int argc, char** argv) {
    // Its own children are no layers.
    qunsetenv(drawingLayerVariable);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillet"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillet"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installTranslations(app);
    const std::unique_ptr<DesktopPlatform> platform = loadPlatform();
    DrawingLayerHost host(*platform);
    return QGuiApplication::exec();
}

} // namespace quillet
