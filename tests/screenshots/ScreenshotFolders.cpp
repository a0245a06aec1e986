/*
 * Builds a throwaway folder tree for one test and points the process environment at it, so that
 * code under test finds its configuration, temporary files and tools there. Changes to variables
 * go through setEnvironment, which keeps what was there before the first change, and the
 * destructor puts that back. The environment belongs to the whole process, so overlapping
 * instances must go in reverse order of their making.
 */
#include "ScreenshotFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>

namespace quillet::test {

ScreenshotFolders::ScreenshotFolders() {
    QDir dir(root());
    for (const char* sub : {"Pictures", "tmp", "config", "bin"}) {
        dir.mkpath(QString::fromLatin1(sub));
    }
    QFile userDirs(root() + QStringLiteral("/config/user-dirs.dirs"));
    if (userDirs.open(QIODevice::WriteOnly)) {
        userDirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures()) + "\"\n");
    }
    setEnvironment("XDG_CONFIG_HOME", QFile::encodeName(root() + QStringLiteral("/config")));
    setEnvironment("TMPDIR", QFile::encodeName(temporary()));
    setEnvironment("PATH",
                   QFile::encodeName(root() + QStringLiteral("/bin")) + ':' + qgetenv("PATH"));
}

ScreenshotFolders::~ScreenshotFolders() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second) {
            qputenv(it->first.constData(), *it->second);
        } else {
            // A variable that was unset before must be removed, as an empty value is not the same
            // as none.
            qunsetenv(it->first.constData());
        }
    }
}

void ScreenshotFolders::setEnvironment(const char* name, const QByteArray& value) {
    // PATH is set by the constructor and again by hideSystemTools(). Saving it twice would record
    // the private PATH as one to restore.
    const bool known = std::any_of(m_saved.begin(), m_saved.end(),
                                   [&](const auto& saved) { return saved.first == name; });
    if (!known) {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt);
    }
    qputenv(name, value);
}

QStringList ScreenshotFolders::filesInPictures() const {
    QStringList files;
    QDirIterator it(pictures(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

QStringList ScreenshotFolders::temporaryFiles() const {
    return QDir(temporary()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void ScreenshotFolders::installTool(const QString& name, const QByteArray& script,
                                    const QByteArray& interpreter) {
    QFile file(root() + QStringLiteral("/bin/") + name);
    // Opening for writing truncates, so installing the same name again replaces the earlier
    // script.
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!" + interpreter + "\n" + script + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
}

void ScreenshotFolders::hideSystemTools() {
    setEnvironment("PATH", QFile::encodeName(root() + QStringLiteral("/bin")));
}

} // namespace quillet::test
