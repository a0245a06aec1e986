#include "QtPrinting.h"
#include "ScreenshotFolders.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "screenshots/ScreenshotFileName.h"
#include "screenshots/ScreenshotService.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using quillet::test::ScreenshotFolders;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// An upper limit only: the waits return as soon as their condition holds.
constexpr int captureTimeoutMs = 20000;

// Runs one capture to its end, spinning the event loop.
// The tool here is a script standing in for maim, which takes the window
// selection (an area is selected on Quillet's own overlay instead).
void captureAndWait(ScreenshotService& service) {
    service.setMode(ScreenshotMode::window);
    service.capture();
    ASSERT_TRUE(service.capturing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));
}

std::string text(const QString& s) {
    return s.toStdString();
}

// A folder nobody may write into: read-only for an ordinary user, immutable
// for root (who ignores permission bits).
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path)
        : m_path(QFile::encodeName(path)) {
        if (geteuid() != 0) {
            m_ok = ::chmod(m_path.constData(), 0555) == 0;
            // The error a write is expected to meet: EACCES from the permission bits, EPERM from
            // the immutable flag. The test looks for its text in the service's message through
            // reason().
            m_errno = EACCES;
            return;
        }
        m_errno = EPERM;
        m_ok = setImmutable(true);
    }
    ~UnwritableFolder() {
        // Undo only a lock that took hold. It has to be undone before the temporary tree is
        // deleted, so declare this object after the ScreenshotFolders that owns the path.
        if (!m_ok) {
            return;
        }
        if (geteuid() != 0) {
            ::chmod(m_path.constData(), 0755);
        } else {
            setImmutable(false);
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool ok() const { return m_ok; }
    QString reason() const { return QString::fromLocal8Bit(std::strerror(m_errno)); }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Change the one bit in the flags just read, since the set call replaces them all.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_ok = false;
    int m_errno = 0;
};

// A picture as a tool would write it, with a text chunk of its own.
QImage toolPicture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so no channel overflows and no
            // two pixels are alike. A shifted or cropped picture would not compare equal.
            picture.setPixel(x, y, qRgb(x * 4, y * 5, 128));
        }
    }
    picture.setText(QStringLiteral("Comment"), QStringLiteral("written-by-the-tool"));
    return picture;
}

// A stand-in for maim that writes `source` to the output path (its last
// argument) and logs its arguments, one a line.
QByteArray copyingTool(const QString& source, const QString& log) {
    // The empty loop walks over the arguments and leaves the last one in `last`. The paths stand
    // in single quotes, so they may hold spaces but no single quote.
    return "for last; do :; done\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) + "'\ncp '" +
           QFile::encodeName(source) + "' \"$last\"";
}

} // namespace

TEST(ScreenshotFileName, SameSecondGivesDifferentNames) {
    const QDateTime time(QDate(2026, 3, 5), QTime(14, 7, 9, 620), Qt::UTC);
    QSet<QString> names;
    for (int i = 0; i < 8; ++i) {
        const QString name = screenshotFileName(time);
        EXPECT_THAT(text(name),
                    testing::MatchesRegex("Screenshot 2026-03-05T14-07-09Z-[0-9A-F]{4}\\.png"));
        names.insert(name);
    }
    // More than one name is enough; a suffix may repeat among the eight.
    EXPECT_GT(names.size(), 1);
    // Local times are written in UTC.
    const QDateTime local = time.toOffsetFromUtc(3600);
    // The same moment reads 15:07:09 at one hour east, yet the name must still say 14-07-09.
    EXPECT_THAT(text(screenshotFileName(local)), StartsWith("Screenshot 2026-03-05T14-07-09Z-"));
}

TEST(ScreenshotService, StartsIdle) {
    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    EXPECT_EQ(service.message(), "Press Alt three times to select an area");
    EXPECT_FALSE(service.capturing());
    EXPECT_TRUE(service.lastURL().isEmpty());
    EXPECT_FALSE(service.needsPermission());
    EXPECT_EQ(service.mode(), ScreenshotMode::area);
    // No desktop shell was passed in, so the shortcut is not ready.
    EXPECT_FALSE(service.shortcutReady());
}

// A tool that ends without a picture, or no tool at all.
TEST(ScreenshotService, ToolEndingsWithoutAPicture) {
    // Twelve times 41 characters, 491 once trimmed, is well over the 240 that the message may
    // keep. The four blank characters in front show that trimming comes before cutting: the other
    // way round, only 236 characters of the error would be left.
    const QString longError =
        QStringLiteral("\n \t ") +
        QStringLiteral("maim: cannot read the screen (BadMatch). ").repeated(12) +
        QStringLiteral(" \n\n");
    struct Case {
        const char* name;
        std::optional<QByteArray> script; // none: the tool is missing
        testing::Matcher<std::string> message;
        bool needsPermission;
        // A missing interpreter gives a script that is found in PATH and is executable, but that
        // the system cannot start.
        QByteArray interpreter = "/bin/sh";
    };
    // "Capture failed" belongs to a tool that ran and broke, and goes with needsPermission.
    // "Screenshot failed" belongs to one that never ran. A cancel is either an exit code of 1 with
    // the selection's cancel text, or a clean exit that left no picture.
    const std::vector<Case> cases = {
        {"long failure", "printf '%s' '" + longError.toUtf8() + "' >&2\nexit 3",
         testing::Eq(text("Capture failed: " + longError.trimmed().left(240))), true},
        {"cancelled selection",
         QByteArray("echo 'Selection was cancelled by keystroke or right-click.' >&2\nexit 1"),
         testing::Eq("Screenshot canceled"), false},
        {"clean exit without a picture", QByteArray("exit 0"), testing::Eq("Screenshot canceled"),
         false},
        {"crash without a word", QByteArray("kill -SEGV $$"),
         testing::Eq("Capture failed: The screenshot tool maim stopped unexpectedly."), true},
        {"missing tool", std::nullopt,
         testing::AllOf(StartsWith("Screenshot failed: "), HasSubstr("maim")), false},
        {"tool that cannot start", QByteArray("exit 0"),
         testing::AllOf(StartsWith("Screenshot failed: The screenshot tool "),
                        HasSubstr("maim could not be started: ")),
         false, "/nonexistent/sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so that neither a script nor a leftover file reaches the next
        // one.
        ScreenshotFolders folders;
        if (c.script) {
            folders.installTool(QStringLiteral("maim"), *c.script, c.interpreter);
        } else {
            // A real maim may be installed on this machine, so the rest of PATH has to go too.
            folders.hideSystemTools();
        }
        x11::MaimScreenshotTool tool;
        ScreenshotService service(tool);
        QSignalSpy capturing(&service, &ScreenshotService::capturingChanged);
        captureAndWait(service);
        EXPECT_THAT(text(service.message()), c.message);
        // The prefix has 16 characters, so no message may pass 256, whichever case it comes from.
        EXPECT_LE(service.message().size(), QStringLiteral("Capture failed: ").size() + 240);
        EXPECT_EQ(service.needsPermission(), c.needsPermission);
        // One change when the capture starts and one when it ends, also when the tool never ran.
        EXPECT_EQ(capturing.count(), 2);
        EXPECT_TRUE(service.lastURL().isEmpty());
        EXPECT_THAT(folders.filesInPictures(), testing::IsEmpty());
        EXPECT_THAT(folders.temporaryFiles(), testing::IsEmpty());
    }
}

TEST(ScreenshotService, SavesTheDecodedPictureAsANewPngAndCopiesIt) {
    ScreenshotFolders folders;
    // Beside Pictures and tmp, not in them, so that the file lists below show only what the
    // capture left.
    const QString source = folders.root() + QStringLiteral("/tool.png");
    const QString log = folders.root() + QStringLiteral("/arguments.txt");
    const QImage picture = toolPicture();
    ASSERT_TRUE(picture.save(source, "PNG"));
    folders.installTool(QStringLiteral("maim"), copyingTool(source, log));

    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    captureAndWait(service);

    EXPECT_EQ(service.message(), "Saved to Pictures and copied to clipboard");
    EXPECT_TRUE(service.showsResult());
    EXPECT_FALSE(service.needsPermission());
    const QStringList saved = folders.filesInPictures();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(service.lastURL(), saved.first());
    EXPECT_EQ(QFileInfo(saved.first()).absolutePath(), folders.screenshots());
    EXPECT_THAT(
        text(QFileInfo(saved.first()).fileName()),
        testing::MatchesRegex("Screenshot [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]"
                              "{2}Z-[0-9A-F]{4}\\.png"));

    QFile file(saved.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    // The text chunk set in toolPicture() would be in the bytes of a plain copy. Its absence shows
    // that the picture was decoded and written anew.
    EXPECT_FALSE(bytes.contains("written-by-the-tool")) << "the tool's file was copied";
    // Comparing images takes their format into account, so the saved file and the clipboard are
    // brought to this one too.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              expected);

    // The tool wrote to "quillet-screenshot-<UUID>.png" in the temporary
    // folder, which is gone again.
    QFile arguments(log);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The log holds one argument a line, with the output path last. Without trimming, the final
    // newline would make the last piece empty.
    const QString output = QString::fromUtf8(arguments.readAll()).trimmed().split('\n').last();
    EXPECT_EQ(QFileInfo(output).absolutePath(), folders.temporary());
    EXPECT_THAT(text(QFileInfo(output).fileName()),
                testing::MatchesRegex("quillet-screenshot-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                      "[0-9A-F]{4}-[0-9A-F]{12}\\.png"));
    EXPECT_THAT(folders.temporaryFiles(), testing::IsEmpty());

    // A cancel afterwards reports itself, not the picture before it.
    folders.installTool(QStringLiteral("maim"), "exit 0");
    captureAndWait(service);
    EXPECT_EQ(service.message(), "Screenshot canceled");
    EXPECT_FALSE(service.showsResult());
    // The cancel replaces the message and the result flag, but lastURL() still names the last
    // picture saved.
    EXPECT_EQ(service.lastURL(), saved.first());
}

TEST(ScreenshotService, UnwritablePicturesFolderFailsAndLeavesNothing) {
    struct Case {
        const char* name;
        bool quilletFolderExists; // else Pictures itself is unwritable
    };
    for (const Case c : {Case{"Pictures", false}, Case{"Pictures/Quillet", true}}) {
        SCOPED_TRACE(c.name);
        ScreenshotFolders folders;
        const QString source = folders.root() + QStringLiteral("/tool.png");
        ASSERT_TRUE(toolPicture().save(source, "PNG"));
        folders.installTool(QStringLiteral("maim"),
                            copyingTool(source, folders.root() + QStringLiteral("/log")));
        // Without the Quillet folder the failure comes when it has to be created inside Pictures;
        // with it, when the file is written there. It must exist before the lock below can be put
        // on it.
        if (c.quilletFolderExists) {
            ASSERT_TRUE(QDir().mkpath(folders.screenshots()));
        }
        UnwritableFolder locked(c.quilletFolderExists ? folders.screenshots() : folders.pictures());
        // Root may lack the right to set the flag, or the file system may not support it. The skip
        // ends the whole test, not just this case.
        if (!locked.ok()) {
            GTEST_SKIP() << "cannot make a folder unwritable here";
        }

        x11::MaimScreenshotTool tool;

        ScreenshotService service(tool);
        captureAndWait(service);

        EXPECT_THAT(text(service.message()), StartsWith("Screenshot failed: "));
        EXPECT_THAT(text(service.message()), HasSubstr(text(locked.reason())));
        // A failed save says nothing about the right to read the screen.
        EXPECT_FALSE(service.needsPermission());
        EXPECT_TRUE(service.lastURL().isEmpty());
        EXPECT_THAT(folders.filesInPictures(), testing::IsEmpty());
        EXPECT_THAT(folders.temporaryFiles(), testing::IsEmpty());
    }
}

TEST(ScreenshotService, GoingAwayEndsARunningToolAndItsFile) {
    ScreenshotFolders folders;
    const QString source = folders.root() + QStringLiteral("/tool.png");
    ASSERT_TRUE(toolPicture().save(source, "PNG"));
    const QString pidFile = folders.root() + QStringLiteral("/pid");
    // Writes its picture, then waits as a selection would.
    folders.installTool(QStringLiteral("maim"),
                        "for last; do :; done\ncp '" + QFile::encodeName(source) +
                            "' \"$last\"\necho $$ > '" + QFile::encodeName(pidFile) +
                            "'\nexec sleep 60");
    x11::MaimScreenshotTool maim;
    auto service = std::make_unique<ScreenshotService>(maim);
    service->setMode(ScreenshotMode::window);
    service->capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; },
                                captureTimeoutMs));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t tool = file.readAll().trimmed().toInt();
    ASSERT_GT(tool, 0);

    service.reset();
    EXPECT_NE(::kill(tool, 0), 0) << "the tool outlived the service";
    EXPECT_THAT(folders.temporaryFiles(), testing::IsEmpty());
    // What the tool's thread handed over runs without the service.
    QCoreApplication::sendPostedEvents();
    EXPECT_THAT(folders.filesInPictures(), testing::IsEmpty());
}
