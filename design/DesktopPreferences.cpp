#include "DesktopPreferences.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace quillet {

namespace {
std::optional<bool> flagFromEnvironment(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    const QString value = qEnvironmentVariable(name).trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"yes" || value == u"on";
}

std::optional<bool> schemeFromEnvironment() {
    if (!qEnvironmentVariableIsSet("QUILLET_COLOR_SCHEME")) {
        return std::nullopt;
    }
    return qEnvironmentVariable("QUILLET_COLOR_SCHEME").trimmed().toLower() == u"dark";
}

bool isFalse(const QString& value) {
    return value == u"false";
}
bool isTrue(const QString& value) {
    return value == u"true";
}
bool isDarkScheme(const QString& value) {
    return value.contains(u"prefer-dark");
}
} // namespace

DesktopPreferences::DesktopPreferences(QObject* parent)
    : QObject(parent)
    , m_envReduceMotion(flagFromEnvironment("QUILLET_REDUCE_MOTION"))
    , m_envReduceTransparency(flagFromEnvironment("QUILLET_REDUCE_TRANSPARENCY"))
    , m_envIncreaseContrast(flagFromEnvironment("QUILLET_INCREASE_CONTRAST"))
    , m_envPrefersDark(schemeFromEnvironment())
    , m_gsettings(QStandardPaths::findExecutable(QStringLiteral("gsettings"))) {
    m_reduceMotion = m_envReduceMotion.value_or(false);
    m_reduceTransparency = m_envReduceTransparency.value_or(false);
    m_increaseContrast = m_envIncreaseContrast.value_or(false);
    m_prefersDark = m_envPrefersDark.value_or(false);
    refresh();
}

DesktopPreferences::~DesktopPreferences() {
    for (auto* process : findChildren<QProcess*>()) {
        process->kill();
        process->waitForFinished(200);
    }
}

void DesktopPreferences::refresh() {
    // The desktop has no setting for transparency; only the override sets it.
    if (!m_envReduceMotion) {
        read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
             &m_reduceMotion, isFalse);
    }
    if (!m_envIncreaseContrast) {
        read(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"),
             &m_increaseContrast, isTrue);
    }
    if (!m_envPrefersDark) {
        read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
             &m_prefersDark, isDarkScheme);
    }
}

void DesktopPreferences::read(const QString& schema, const QString& key, bool* target,
                              bool (*interpret)(const QString&)) {
    if (m_gsettings.isEmpty()) {
        return;
    }
    auto* process = new QProcess(this);
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this,
            [this, process, target, interpret](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status != QProcess::NormalExit || code != 0) {
                    return; // schema not installed: keep the default
                }
                const QString value = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
                update(target, interpret(value));
            });
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    process->start(m_gsettings, {QStringLiteral("get"), schema, key});
}

void DesktopPreferences::update(bool* target, bool value) {
    if (*target == value) {
        return;
    }
    *target = value;
    emit changed();
}

} // namespace quillet
