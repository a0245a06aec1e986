#include "StartAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace quillet {

namespace {

const QString entryName = QStringLiteral("quillet.desktop");

// The user's configuration folder, as XDG says: $XDG_CONFIG_HOME when it is
// an absolute path, else ~/.config.
QString configHome() {
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) {
        return set;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

// A desktop entry's Exec argument: quoted when it holds anything the
// format reserves, and field codes' "%" doubled.
QString execArgument(QString argument) {
    // Doubling "%" does not by itself call for quotes, but a space does: /opt/a b/50% becomes
    // "/opt/a b/50%%", quotes included.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote =
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (!quote) {
        return argument;
    }
    QString quoted;
    for (QChar c : argument) {
        // Inside the quotes these four need a backslash. With the doubling that follows, a dollar
        // sign reaches the file behind two backslashes, and a single backslash becomes four.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    // The entry's own escapes come on top of the quoting.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

StartAtLogin::StartAtLogin(QObject* parent)
    : QObject(parent) {
    refresh();
}

QString StartAtLogin::entryPath() {
    return configHome() + QStringLiteral("/autostart/") + entryName;
}

QString StartAtLogin::systemEntryPath() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) {
        dirs = QStringLiteral("/etc/xdg");
    }
    // The folders are searched in the order listed and the first that holds the entry wins; empty
    // parts, as in "a::b", are skipped.
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = dir + QStringLiteral("/autostart/") + entryName;
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

QByteArray StartAtLogin::entryText(const QString& program) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Quillet\n"
                                  "Comment=Screen recorder in the system tray\n"
                                  "Exec=%1\n"
                                  "Icon=quillet\n"
                                  "Terminal=false\n"
                                  "StartupNotify=false\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(execArgument(program));
    return text.toUtf8();
}

bool StartAtLogin::startsAtLogin(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bool inEntry = false;
    // A file that can be opened counts as starting the program until a key says otherwise.
    bool starts = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Any other group header ends the entry's own group, so a Hidden key under an action
            // group is not taken for the entry's.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) {
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Either key is enough, and no later line sets the result back to true. The match is
        // exact, so a commented "#Hidden=true" has the key "#Hidden" and does not count.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            starts = false;
        }
    }
    return starts;
}

void StartAtLogin::refresh() {
    const QString own = entryPath();
    // The user's file decides alone when it exists, even if it says no. The system's entry is
    // looked up only without it, and with neither the option is off.
    const QString system = QFileInfo::exists(own) ? QString() : systemEntryPath();
    const bool enabled =
        QFileInfo::exists(own) ? startsAtLogin(own) : !system.isEmpty() && startsAtLogin(system);
    if (m_enabled != enabled) {
        m_enabled = enabled;
        emit enabledChanged();
    }
}

void StartAtLogin::setEnabled(bool enabled) {
    setError(QString());
    if (enabled) {
        write(entryText(QCoreApplication::applicationFilePath()));
    } else if (!systemEntryPath().isEmpty()) {
        // The user's entry hides the system's of the same name.
        write(QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Quillet\nHidden=true\n"));
    } else if (QFile file(entryPath()); file.exists() && !file.remove()) {
        setError(QCoreApplication::translate("StartAtLogin", "%1 could not be removed: %2.")
                     .arg(QDir::toNativeSeparators(entryPath()), file.errorString()));
    }
    refresh();
}

void StartAtLogin::write(const QByteArray& text) {
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        setError(QCoreApplication::translate("StartAtLogin", "The folder %1 could not be created.")
                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        setError(QCoreApplication::translate("StartAtLogin", "%1 could not be written: %2.")
                     .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void StartAtLogin::setError(const QString& error) {
    if (m_error != error) {
        m_error = error;
        emit errorChanged();
    }
}

} // namespace quillet
