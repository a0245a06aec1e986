// The notifications a person sees after a save, a screenshot or a failure
// the hidden panel cannot show, as a notification server on the session bus
// receives them, and what their actions do.
#include "NotificationServer.h"
#include "RunTask.h"
#include "ScriptedCapturePlatform.h"
#include "base/HostClock.h"
#include "capture/StreamStop.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "recorder/Recorder.h"
#include "screenshots/QtPrinting.h"
#include "screenshots/ScreenshotFolders.h"
#include "screenshots/ScreenshotService.h"
#include "support/CurrentRecording.h"
#include "ui/CaptureNotifier.h"
#include "ui/DesktopNotifications.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::NotificationServer;
using test::ReceivedNotification;

// An upper limit for each wait. qWaitFor returns as soon as its condition holds, so only a failing
// test takes this long.
constexpr int waitMs = 20000;

// An indicator that is not shown anywhere.
struct NoIndicator : RecordingIndicator {
    void orderFrontRegardless() override {}
    void close() override {}
};

// Writes down the files QDesktopServices was asked to open.
class Opener : public QObject {
    Q_OBJECT
public:
    // Grows through the whole test and is not cleared, so the tests wait for running totals.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it has to stay a slot of a Q_OBJECT
    // class; that is also why the moc file is included at the end.
    void open(const QUrl& url) { opened << url; }
};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = qgetenv("HOME");
        // HOME is redirected before the recorder and the screenshot service are built, so that
        // paths taken from it lie in the test's folders.
        qputenv("HOME", QFile::encodeName(folders.root()));
        recorder = std::make_unique<Recorder>(platform);
        recorder->setIndicatorFactory([](Recorder&) -> std::unique_ptr<RecordingIndicator> {
            return std::make_unique<NoIndicator>();
        });
        // The answer is read from saveAs when the prompt comes up, so a test may change it between
        // recordings. An empty value stands for a cancelled dialog.
        recorder->setSaveLocationPrompt(
            [this](SaveLocationRequest) -> Task<std::optional<QString>> { co_return saveAs; });
        screenshots = std::make_unique<ScreenshotService>(tool);
        // The notifier asks through this function whether the panel is visible, so setting
        // panelShown takes effect without rebuilding it.
        notifier = std::make_unique<CaptureNotifier>(*recorder, *screenshots, platform,
                                                     [this] { return panelShown; });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    }

    // Takes things down in the reverse of SetUp: the notifier was built on the recorder and the
    // screenshot service, so it goes before them.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        notifier.reset();
        screenshots.reset();
        recorder.reset();
        // File writers can outlive the recorder. They get time to finish while the platform and
        // the redirected HOME are still in place.
        EXPECT_TRUE(QTest::qWaitFor([this] { return platform.liveFileWriters() == 0; }, waitMs));
        qputenv("HOME", m_home);
    }

    void startServer(QStringList capabilities = {"actions", "body"}) {
        server = std::make_unique<NotificationServer>(std::move(capabilities));
        ASSERT_TRUE(server->registered());
    }

    // A display recording with one frame, stopped and finished, its movie
    // saved to `saveAs` (or kept, with none).
    void record() {
        startRecording();
        stopRecording();
    }

    void startRecording() {
        platform.scriptedPicker().answerNextWith(test::displayFilterFor(QRectF(0, 0, 640, 360)));
        test::runTask(recorder->start());
        ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->recording(); }, waitMs))
            << recorder->error().toStdString();
        platform.stream()->deliverFrame(HostClock::now());
        platform.stream()->drain();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return recordingOf(*recorder).captureStarted; }, waitMs));
    }

    void stopRecording() {
        test::runTask(recorder->stop());
        // Saving or keeping the movie is part of being busy, so when this wait ends the recorder's
        // error and saved file are settled.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder->busy(); }, waitMs));
    }

    void screenshot(ScreenshotMode mode) {
        screenshots->setMode(mode);
        screenshots->capture();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screenshots->capturing(); }, waitMs));
    }

    // Waits for the server to hold `count` notifications, then for one more
    // round trip over the bus, after which nothing the notifier had already
    // sent is still on its way.
    bool received(std::size_t count) {
        // Waiting for "at least" and then comparing for "exactly" catches extras: if a second
        // notification follows the one expected, the round trip brings it in and 2 == 1 fails.
        // With a count already reached, the wait ends at once and the round trip does the work.
        if (!QTest::qWaitFor([&] { return server->notifications().size() >= count; }, waitMs)) {
            return false;
        }
        roundTrip();
        return server->notifications().size() == count;
    }

    // One call to the notification server and its answer (an error where
    // none runs): what was sent on the session bus before it has arrived.
    static void roundTrip() {
        // The bus keeps the order of messages from one connection to one receiver, so the answer
        // to this call shows that earlier ones were delivered. GetCapabilities is used because it
        // changes nothing.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(ping));
        // An error reply also counts as finished, which lets this work when no server is running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, waitMs));
        QCoreApplication::processEvents();
    }

    // Needs at least one notification, so call it after received() has succeeded.
    const ReceivedNotification& last() const { return server->notifications().back(); }

    static QStringList fileActions() {
        return {"default", "Open", "open", "Open", "show-in-folder", "Show in Folder"};
    }
    // A saved recording is offered to the clipboard too.
    static QStringList movieActions() {
        return fileActions() << "copy"
                             << "Copy";
    }

    // Members are destroyed in reverse order, so the folders and the platform outlive the objects
    // declared after them.
    test::ScreenshotFolders folders;
    test::ScriptedCapturePlatform platform;
    x11::MaimScreenshotTool tool;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<ScreenshotService> screenshots;
    std::unique_ptr<CaptureNotifier> notifier;
    std::unique_ptr<NotificationServer> server;
    Opener opener;
    // Empty until a test sets it, so a recording made without a path behaves as if the save dialog
    // had been cancelled.
    std::optional<QString> saveAs;
    bool panelShown = false;

private:
    QByteArray m_home;
};

TEST_F(Notifications, AScreenshotCarriesItsPictureAndItsActionsOpenAndReveal) {
    startServer();
    screenshot(ScreenshotMode::screen);
    const QString path = screenshots->lastURL();
    ASSERT_FALSE(path.isEmpty()) << screenshots->message().toStdString();
    ASSERT_TRUE(received(1));

    const ReceivedNotification& n = last();
    EXPECT_EQ(n.appName, "Quillet");
    EXPECT_EQ(n.appIcon, "quillet");
    EXPECT_EQ(n.hints.value("desktop-entry").toString(), "quillet");
    EXPECT_EQ(n.summary, "Screenshot saved");
    EXPECT_EQ(n.body, QFileInfo(path).fileName() + "\n" + screenshots->message());
    EXPECT_EQ(n.actions, fileActions());
    // By the protocol, -1 leaves the time on screen to the server.
    EXPECT_EQ(n.expireTimeout, -1);

    // The picture, scaled to fit the hint's square, is the saved one.
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    ASSERT_FALSE(n.image.isNull());
    // Repeats the scaling on the saved file to get a reference. Keeping the aspect ratio makes the
    // longer side exactly imageSide and the other no longer.
    const QImage expected =
        saved
            .scaled(DesktopNotifications::imageSide, DesktopNotifications::imageSide,
                    Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(n.image.size(), expected.size());
    EXPECT_EQ(std::max(n.image.width(), n.image.height()), DesktopNotifications::imageSide);
    EXPECT_EQ(n.image.text("hasAlpha"), "false");
    double difference = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = n.image.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue());
        }
    }
    // The sum covers three channels per pixel, so this is the mean error per channel, which must
    // stay below one level of 255.
    EXPECT_LT(difference / (3.0 * expected.width() * expected.height()), 1.0);

    // Open, the click on the notification, and Show in Folder.
    server->invokeAction(n.id, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == 1; }, waitMs));
    EXPECT_EQ(opener.opened.value(0), QUrl::fromLocalFile(path));
    // A click on the notification opens the file as the Open button does, so the total rises to 2.
    server->invokeAction(n.id, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == 2; }, waitMs));
    server->invokeAction(n.id, "show-in-folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->revealed().size() == 1; }, waitMs));
    // The file manager is handed file URLs, not plain paths.
    EXPECT_EQ(server->revealed().front(), QStringList{QUrl::fromLocalFile(path).toString()});

    // Once it is closed its actions are gone; another's stay its own.
    server->close(n.id);
    server->invokeAction(n.id, "show-in-folder");
    server->invokeAction(n.id + 100, "show-in-folder");
    // No new notification is expected; the call is here for its round trip, after which a reveal
    // wrongly sent for either action would have arrived and be counted below.
    EXPECT_TRUE(received(1));
    EXPECT_EQ(server->revealed().size(), 1u);
}

TEST_F(Notifications, ASavedRecordingIsNamedWithItsDurationAndSize) {
    // A server that reads markup gets the name escaped.
    startServer({"actions", "body", "body-markup"});
    platform.duration = 42.4;
    saveAs = folders.root() + "/Demo & notes.mp4";
    record();
    ASSERT_EQ(recorder->lastSaved(), *saveAs) << recorder->error().toStdString();
    ASSERT_TRUE(received(1));

    const qint64 size = QFileInfo(*saveAs).size();
    ASSERT_GT(size, 0);
    EXPECT_EQ(last().summary, "Recording saved");
    EXPECT_EQ(last().body, "Demo &amp; notes.mp4\n00:42 · " +
                               QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(last().actions, movieActions());
    EXPECT_TRUE(last().image.isNull());
    server->invokeAction(last().id, "show-in-folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->revealed().size() == 1; }, waitMs));
    EXPECT_EQ(server->revealed().front(), QStringList{QUrl::fromLocalFile(*saveAs).toString()});
    // Copy puts the movie on the clipboard as a file.
    server->invokeAction(last().id, "copy");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->urls() == QList<QUrl>{QUrl::fromLocalFile(*saveAs)};
        },
        waitMs));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(*saveAs).toEncoded());

    // Saved over the same file again: the recorder's saved file stays the
    // same, and this save is told all the same.
    record();
    ASSERT_TRUE(received(2));
    EXPECT_EQ(last().summary, "Recording saved");
}

TEST_F(Notifications, FailuresAreToldOnlyWhileThePanelIsHidden) {
    startServer();
    folders.installTool("maim", "#!/bin/sh\n"
                                "case \"$1\" in\n"
                                "-s) echo 'Selection was cancelled by keystroke or "
                                "right-click.' >&2; exit 1 ;;\n"
                                "*) echo 'maim: X connection broke' >&2; exit 1 ;;\n"
                                "esac\n");
    const Error pickerError(QStringLiteral("Test"), 1, QStringLiteral("The picker broke."));
    struct Case {
        const char* what;
        bool panelShown;
        std::function<void()> act;
        QString title;
        std::function<QString()> body;
        QStringList actions;
    };
    const Case cases[] = {
        // The user's own choice: told as a kept recording, not a failure.
        {"a cancelled save dialog",
         false,
         [&] {
             saveAs.reset();
             record();
         },
         "Recording kept",
         [&] { return recorder->notice(); },
         {"default", "Show in Folder", "open", "Open", "show-in-folder", "Show in Folder"}},
        {"a movie writer that fails while recording",
         false,
         [&] {
             platform.fileWriter.failAppend = true;
             platform.scriptedPicker().answerNextWith(
                 test::displayFilterFor(QRectF(0, 0, 640, 360)));
             test::runTask(recorder->start());
             for (int frame = 0; frame < 3 && platform.stream(); ++frame) {
                 platform.stream()->deliverFrame(HostClock::now());
                 platform.stream()->drain();
             }
             EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder->busy(); }, waitMs));
             platform.fileWriter.failAppend = false;
         },
         "Recording not saved",
         [&] {
             EXPECT_TRUE(recorder->error().endsWith(" Original files are kept in " +
                                                    recorder->lastSaved() + "."));
             return recorder->error();
         },
         // The working folder, which has no application to open it with.
         {"default", "Show in Folder", "show-in-folder", "Show in Folder"}},
        {"a picker that fails",
         false,
         [&] {
             platform.scriptedPicker().answerNextWith(pickerError);
             test::runTask(recorder->start());
         },
         "Recording failed",
         [] { return QStringLiteral("Could not open capture picker: The picker broke."); },
         {}},
        {"a failing screenshot tool",
         false,
         [&] { screenshot(ScreenshotMode::screen); },
         "Screenshot failed",
         [] { return QStringLiteral("Capture failed: maim: X connection broke"); },
         {}},
        // (The window selection is maim's; the area one is Quillet's own.)
        {"a cancelled screenshot",
         false,
         [&] { screenshot(ScreenshotMode::window); },
         QString(),
         {},
         {}},
        {"a failure the open panel shows",
         true,
         [&] {
             platform.scriptedPicker().answerNextWith(pickerError);
             test::runTask(recorder->start());
         },
         QString(),
         {},
         {}},
        {"a failing screenshot tool under the open panel",
         true,
         [&] { screenshot(ScreenshotMode::screen); },
         QString(),
         {},
         {}},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panelShown = c.panelShown;
        // The recorder's last failure is not one of the next case.
        recorder->resetAfterSave();
        c.act();
        ASSERT_FALSE(recorder->busy());
        if (c.title.isEmpty()) {
            EXPECT_TRUE(received(count));
            continue;
        }
        ASSERT_TRUE(received(++count));
        EXPECT_EQ(last().summary, c.title);
        EXPECT_EQ(last().body, c.body());
        EXPECT_EQ(last().actions, c.actions);
    }
    // The kept movie of the cancelled save is what its actions open.
    const ReceivedNotification& kept = server->notifications().front();
    server->invokeAction(kept.id, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == 1; }, waitMs));
    EXPECT_TRUE(opener.opened.front().toLocalFile().endsWith("/Screen.mp4"));
    EXPECT_TRUE(kept.body.startsWith("Recording kept in ")) << kept.body.toStdString();
}

// A recording finished later from its folder is told as saved too.
TEST_F(Notifications, ASaveThroughFinishIsToldAsEverySaveIs) {
    startServer();
    saveAs.reset();
    record();
    ASSERT_FALSE(recorder->keptFolder().isEmpty());
    ASSERT_TRUE(received(1));
    EXPECT_EQ(last().summary, "Recording kept");

    saveAs = folders.root() + "/Finished later.mp4";
    test::runTask(recorder->finishUnfinished(recorder->keptFolder()));
    ASSERT_EQ(recorder->lastSaved(), *saveAs) << recorder->error().toStdString();
    ASSERT_TRUE(received(2));
    EXPECT_EQ(last().summary, "Recording saved");
    EXPECT_TRUE(last().body.startsWith("Finished later.mp4\n")) << last().body.toStdString();
    EXPECT_EQ(last().actions, movieActions());
}

TEST_F(Notifications, AFailureDuringARecordingIsToldAndTheRecordingGoesOn) {
    startServer();
    // Denies the microphone only; the display recording itself can still start.
    platform.access[MediaType::audio] = false;
    saveAs = folders.root() + "/Without the microphone.mp4";
    startRecording();
    test::runTask(recorder->toggleInput(CaptureInput::microphone));
    ASSERT_TRUE(recorder->recording());
    ASSERT_TRUE(received(1));
    EXPECT_EQ(last().summary, "Recording continues");
    EXPECT_EQ(last().body, "Microphone permission was denied.");
    // Nothing has been saved yet, so there is no file to open or reveal.
    EXPECT_EQ(last().actions, QStringList());

    stopRecording();
    // The earlier message stays in the list, so the save is the second one.
    ASSERT_TRUE(received(2));
    EXPECT_EQ(last().summary, "Recording saved");
}

// Nothing on screen shows the sound server going: the saved recording's
// notification says why it ended, and so do the recorder's messages, and a
// folder that went away is told as such, with nothing to open.
TEST_F(Notifications, ARecordingThatEndedByItselfSaysWhy) {
    startServer();
    platform.duration = 2;
    saveAs = folders.root() + "/Cut short.mp4";
    startRecording();
    platform.stream()->stopWithError(streamStop(StreamStopCode::soundServerStopped));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder->busy(); }, waitMs));
    ASSERT_EQ(recorder->lastSaved(), *saveAs);
    ASSERT_TRUE(received(1));
    const QString why =
        QStringLiteral("The sound server stopped, so the recording ended at 00:00.");
    EXPECT_EQ(last().summary, "Recording saved");
    EXPECT_EQ(last().body, "Cut short.mp4\n00:02 · " +
                               QLocale().formattedDataSize(QFileInfo(*saveAs).size(), 1,
                                                           QLocale::DataSizeSIFormat) +
                               "\n" + why);
    EXPECT_EQ(last().actions, movieActions());
    EXPECT_EQ(recorder->error(), why);

    startRecording();
    QDir(*recordingOf(*recorder).directory).removeRecursively();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder->busy(); }, waitMs));
    ASSERT_TRUE(received(2));
    EXPECT_EQ(last().summary, "Recording not saved");
    EXPECT_EQ(last().body,
              "The recording's folder was removed, so the recording could not be kept.");
    EXPECT_EQ(last().actions, QStringList());
}

TEST_F(Notifications, WithoutAServerNothingFailsAndALaterServerIsUsed) {
    saveAs = folders.root() + "/Unannounced.mp4";
    // With no server on the bus, the save itself must still succeed and leave no error behind.
    record();
    EXPECT_EQ(recorder->lastSaved(), *saveAs);
    EXPECT_EQ(recorder->error(), "");
    screenshot(ScreenshotMode::screen);
    EXPECT_EQ(screenshots->message(), "Saved to Pictures and copied to clipboard");
    // Whatever the notifier asked has had its answer from the bus.
    roundTrip();

    startServer();
    screenshot(ScreenshotMode::screen);
    // Exactly one: the recording and the screenshot made before the server started are not
    // announced late.
    ASSERT_TRUE(received(1));
    EXPECT_EQ(last().summary, "Screenshot saved");
}

} // namespace
} // namespace quillet

#include "NotificationTests.moc"
