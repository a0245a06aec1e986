#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

namespace quillet::test {

// Private Pictures and temporary folders for one test, set through what the
// service reads (the XDG user-dirs file and TMPDIR), and a private folder at
// the front of PATH for a stand-in screenshot tool. Restores the environment
// when it goes.
class ScreenshotFolders {
public:
    ScreenshotFolders();
    ~ScreenshotFolders();
    ScreenshotFolders(const ScreenshotFolders&) = delete;
    ScreenshotFolders& operator=(const ScreenshotFolders&) = delete;

    QString root() const { return m_root.path(); }
    QString pictures() const { return root() + QStringLiteral("/Pictures"); }
    QString screenshots() const { return pictures() + QStringLiteral("/Quillet"); }
    QString temporary() const { return root() + QStringLiteral("/tmp"); }

    // Every file under Pictures, hidden ones included.
    QStringList filesInPictures() const;
    // Every file in the temporary folder.
    QStringList temporaryFiles() const;

    // Puts an executable script named `name` first in PATH.
    void installTool(const QString& name, const QByteArray& script,
                     const QByteArray& interpreter = "/bin/sh");
    // Leaves only the private, empty tool folder in PATH.
    void hideSystemTools();

private:
    void setEnvironment(const char* name, const QByteArray& value);

    QTemporaryDir m_root;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace quillet::test
