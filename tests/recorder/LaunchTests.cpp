#include "app/LaunchPlan.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillet {
namespace {

// One argument list, program name included, with the self-checks expected in their exact order.
struct LaunchCase {
    QStringList arguments;
    std::vector<SelfCheck> selfChecks;
    bool showPanel;
};

// Two separate rules. The prefix "--verify-" on an argument hides the panel even when the rest is
// unknown, while a self-check starts only on its full name: "--verify-presentation=1" hides the
// panel and starts nothing. "--verify" lacks the final dash and does neither, and the program's
// own path does not count.
TEST(Launch, SwitchesStartSelfChecksAndThePrefixHidesThePanel) {
    using enum SelfCheck;
    // The list of checks follows a fixed order, not the order typed, and holds no duplicates: the
    // row with six switches names presentation twice and last, yet gets it once and first.
    const LaunchCase cases[] = {
        {{"quillet"}, {}, true},
        {{"quillet", "--verify-interface"}, {interface}, false},
        {{"quillet", "--verify-unknown"}, {}, false},
        {{"quillet", "--verify"}, {}, true},
        {{"quillet", "--verify-camera-stop", "--verify-live-controls"},
         {cameraStop, liveControls},
         false},
        {{"quillet", "--verify-interface", "--verify-window-controls", "--verify-live-controls",
          "--verify-camera-stop", "--verify-presentation", "--verify-presentation"},
         {presentation, cameraStop, liveControls, windowControls, interface},
         false},
        {{"quillet", "--verify-presentation=1"}, {}, false},
        {{"/opt/--verify-/quillet"}, {}, true},
    };
    for (const LaunchCase& c : cases) {
        const LaunchPlan plan = planLaunch(c.arguments);
        EXPECT_EQ(plan.selfChecks, c.selfChecks) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(plan.showPanel, c.showPanel) << c.arguments.join(' ').toStdString();
    }
}

TEST(Launch, TheCommandLineTakesOneCommandTheHelpAndTheSelfChecks) {
    using enum LaunchCommand;
    using Action = CommandLine::Action;
    struct Case {
        QStringList arguments;
        Action action;
        std::optional<LaunchCommand> command;
    };
    const Case cases[] = {
        {{"quillet"}, Action::launch, std::nullopt},
        {{"quillet", "--record-display"}, Action::launch, recordDisplay},
        {{"quillet", "--record-window"}, Action::launch, recordWindow},
        {{"quillet", "--stop"}, Action::launch, stop},
        {{"quillet", "--screenshot-area"}, Action::launch, screenshotArea},
        {{"quillet", "--screenshot-window"}, Action::launch, screenshotWindow},
        {{"quillet", "--screenshot-screen"}, Action::launch, screenshotScreen},
        {{"quillet", "--show"}, Action::launch, show},
        {{"quillet", "--record-area"}, Action::launch, recordArea},
        {{"quillet", "--toggle-record"}, Action::launch, toggleRecord},
        {{"quillet", "--pause"}, Action::launch, pause},
        {{"quillet", "--resume"}, Action::launch, resume},
        {{"quillet", "--toggle-pause"}, Action::launch, togglePause},
        {{"quillet", "--pause", "--resume"}, Action::usageError, std::nullopt},
        {{"quillet", "--stop", "--stop"}, Action::launch, stop},
        {{"quillet", "--verify-interface", "--stop"}, Action::launch, stop},
        {{"quillet", "--verify-anything-at-all"}, Action::launch, std::nullopt},
        {{"quillet", "--help"}, Action::help, std::nullopt},
        {{"quillet", "-h", "--bogus"}, Action::help, std::nullopt},
        {{"quillet", "--version"}, Action::version, std::nullopt},
        {{"quillet", "--stop", "--version"}, Action::version, std::nullopt},
        {{"quillet", "--bogus", "--version"}, Action::usageError, std::nullopt},
        {{"quillet", "--bogus", "--help"}, Action::usageError, std::nullopt},
        {{"quillet", "--stop", "--record-window"}, Action::usageError, std::nullopt},
        {{"quillet", "stop"}, Action::usageError, std::nullopt},
        {{"quillet", "--verify"}, Action::usageError, std::nullopt},
        {{"quillet", "--"}, Action::usageError, std::nullopt},
        {{"quillet", "-platform", "xcb"}, Action::usageError, std::nullopt},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.command, c.command) << what;
        EXPECT_EQ(line.error.isEmpty(), c.action != Action::usageError) << what;
    }
    EXPECT_EQ(readCommandLine({"quillet", "--bogus"}).error, "unknown argument \"--bogus\"");
    // The plan carries the command; the self-check rule stays as it was.
    const LaunchPlan plan = planLaunch({"quillet", "--verify-interface", "--screenshot-screen"});
    EXPECT_EQ(plan.command, screenshotScreen);
    EXPECT_FALSE(plan.showPanel);
    EXPECT_EQ(plan.selfChecks, std::vector<SelfCheck>{SelfCheck::interface});

    const QString help = commandLineHelp();
    for (const char* option :
         {"--record-display", "--record-window", "--record-area", "--toggle-record", "--stop",
          "--pause", "--resume", "--toggle-pause", "--screenshot-area", "--screenshot-window",
          "--screenshot-screen", "--show", "--help", "--version"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
    for (LaunchCommand command :
         {show, recordDisplay, recordWindow, recordArea, toggleRecord, stop, pause, resume,
          togglePause, screenshotArea, screenshotWindow, screenshotScreen}) {
        EXPECT_EQ(commandNamed(commandName(command)), command);
    }
    EXPECT_EQ(commandNamed("reopen"), std::nullopt);
}

TEST(Launch, ACommandHasTheGuardOfItsButton) {
    using enum LaunchCommand;
    const CaptureActivity idle;
    const CaptureActivity picking{true, false, "00:00", "Choose a screen or window in the picker…",
                                  false};
    const CaptureActivity recording{true, true, "00:12", "Recording…", false};
    const CaptureActivity finishing{true, false, "00:00", "Finishing recording…", false};
    const CaptureActivity screenshot{false, false, "00:00", "Preparing…", true};
    const CaptureActivity screenshotWhileRecording{true, true, "00:12", "", true};
    const CaptureActivity paused{true, true, "00:12", "Paused", false, true};
    const QString busyPicking = "Quillet is busy: Choose a screen or window in the picker…";
    const QString busyFinishing = "Quillet is busy: Finishing recording…";
    const QString already = "Quillet is already recording (00:12).";
    const QString taking = "A screenshot is being taken.";
    const QString notRecording = "Quillet is not recording.";
    struct Case {
        LaunchCommand command;
        CaptureActivity activity;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {recordDisplay, idle, std::nullopt},
        {recordWindow, idle, std::nullopt},
        {screenshotArea, idle, std::nullopt},
        {screenshotScreen, idle, std::nullopt},
        {stop, idle, notRecording},
        {show, idle, std::nullopt},
        {recordDisplay, picking, busyPicking},
        {screenshotWindow, picking, busyPicking},
        {stop, picking, busyPicking},
        {show, picking, std::nullopt},
        {recordWindow, recording, already},
        {screenshotScreen, recording, already},
        {stop, recording, std::nullopt},
        {show, recording, std::nullopt},
        {stop, finishing, busyFinishing},
        {recordDisplay, finishing, busyFinishing},
        {screenshotArea, screenshot, taking},
        {recordDisplay, screenshot, taking},
        {stop, screenshot, taking},
        {show, screenshot, std::nullopt},
        {stop, screenshotWhileRecording, taking},
        // One key starts and stops; another pauses and resumes.
        {toggleRecord, idle, std::nullopt},
        {toggleRecord, recording, std::nullopt},
        {toggleRecord, paused, std::nullopt},
        {toggleRecord, picking, busyPicking},
        {toggleRecord, finishing, busyFinishing},
        {recordArea, idle, std::nullopt},
        {recordArea, recording, already},
        {pause, idle, notRecording},
        {pause, recording, std::nullopt},
        {pause, paused, "The recording is already paused."},
        {resume, recording, "The recording is not paused."},
        {resume, paused, std::nullopt},
        {togglePause, recording, std::nullopt},
        {togglePause, paused, std::nullopt},
        {togglePause, picking, busyPicking},
        {stop, paused, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandRefusal(c.command, c.activity), c.refusal)
            << commandName(c.command).toStdString() << " " << c.activity.status.toStdString();
    }
}

// The asking side blocks until it is answered, as a second process would:
// here it runs on a thread of its own while the instance answers on this one.
std::optional<InstanceAnswer> askFromAnotherThread(const QString& name, const QString& command) {
    // The second instance is made and used entirely on the new thread, since Qt sockets belong to
    // the thread that creates them. The strings are captured by value.
    auto asked = std::async(std::launch::async, [name, command] {
        SingleInstance other(name);
        auto answer = other.claim(command);
        return answer;
    });
    // Looks without waiting whether the answer is there, and otherwise lets this thread handle
    // events for up to 10 ms. Going straight to get() would block the very thread that has to
    // reply.
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return asked.get();
}

TEST(Launch, ALaterLaunchHandsItsCommandToTheRunningInstance) {
    QTemporaryDir folder;
    // A path in a fresh temporary folder keeps the test apart from any Quillet running on the same
    // machine.
    const QString name = folder.path() + "/quillet-test.socket";
    // Held by pointer so that it can be destroyed midway, before the leftover file is tried.
    auto first = std::make_unique<SingleInstance>(name);
    // No answer means nobody was listening and this object is now the instance; an answer would
    // have come from one already running.
    ASSERT_EQ(first->claim("show"), std::nullopt);

    // A request before the handler waits for it. One line of JSON each way.
    QLocalSocket early;
    early.connectToServer(name);
    ASSERT_TRUE(early.waitForConnected(1000));
    // Written by hand instead of through claim, so the wire format itself is pinned. The extra key
    // "later" must be ignored, which lets a newer launch send more fields.
    early.write("{\"command\":\"stop\",\"later\":1}\n");
    ASSERT_TRUE(early.waitForBytesWritten(1000));
    // The accepted connection shows up as a child of the instance. Waiting for it makes sure the
    // request arrives while no handler is set.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first->findChild<QLocalSocket*>() != nullptr; }, 5000));
    // Reads the line now, unless the event loop already did.
    first->findChild<QLocalSocket*>()->waitForReadyRead(1000);
    QStringList heard;
    // Refuses stop and accepts everything else, so both kinds of answer cross the socket.
    first->setHandler([&heard](const QString& command) {
        heard << command;
        return command == "stop"
                   ? InstanceAnswer{false, QStringLiteral("Quillet is not recording.")}
                   : InstanceAnswer{};
    });
    // Setting the handler has to deliver the request kept until then, and the reply goes back on
    // the same connection.
    ASSERT_TRUE(early.waitForReadyRead(5000));
    EXPECT_EQ(early.readLine().trimmed(),
              "{\"accepted\":false,\"message\":\"Quillet is not recording.\"}");
    EXPECT_EQ(heard, QStringList{"stop"});
    early.disconnectFromServer();

    EXPECT_EQ(askFromAnotherThread(name, "record-display"), InstanceAnswer{});
    EXPECT_EQ(askFromAnotherThread(name, "show"), InstanceAnswer{});
    // The list keeps growing over the whole test; the first entry is the early request, heard only
    // once.
    EXPECT_EQ(heard, (QStringList{"stop", "record-display", "show"}));

    // An older launch's line still shows the panel.
    QLocalSocket legacy;
    legacy.connectToServer(name);
    ASSERT_TRUE(legacy.waitForConnected(1000));
    legacy.write("reopen\n");
    legacy.flush();
    // The old format is a bare word instead of JSON. The test watches the handler's list here and
    // does not wait for a reply.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 4; }, 5000));
    // value() gives an empty string when the entry is missing, so a failed wait above ends in a
    // failed comparison, not an index out of range.
    EXPECT_EQ(heard.value(3), "show");

    // Whatever a Quillet that ended badly left at the path does not block a
    // new one.
    first.reset();
    // An ordinary file with nobody listening takes the socket's place. The first instance has to
    // be gone by now, or it would simply answer the claim.
    QFile leftover(name);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance third(name);
    EXPECT_EQ(third.claim("show"), std::nullopt);
}

// An asker on a plain socket of its own, as any program of the user's may
// connect; never blocks, so the instance answers on this same thread.
class RawAsker {
public:
    explicit RawAsker(const QString& name)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::copy(path.begin(), path.end(), address.sun_path);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawAsker() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    // Sends what the socket takes now; false once the other side is gone.
    bool send(QByteArray& data) {
        while (!data.isEmpty()) {
            const ssize_t sent = ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
            if (sent < 0) {
                return errno == EAGAIN;
            }
            data.remove(0, sent);
        }
        return true;
    }
    // Reads what arrived; true once the instance has closed the connection.
    bool closed() {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received.append(buffer, got);
                continue;
            }
            return got == 0 || errno == ECONNRESET;
        }
    }
    // The instance closed the connection, told without reading anything.
    bool hungUp() const {
        pollfd watch{m_fd, POLLRDHUP, 0};
        return ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    QByteArray received;

private:
    int m_fd;
    bool m_connected = false;
};

// Whoever connects is outside input: a request is one whole line of bounded
// length, answers left unread are bounded, and so are the connections and
// how long they may stay silent.
TEST(Launch, TheCommandChannelBoundsWhatAnAskerCanMakeItDo) {
    QTemporaryDir folder;
    const QString name = folder.path() + "/quillet-test.socket";
    SingleInstance instance(name);
    ASSERT_EQ(instance.claim("show"), std::nullopt);
    instance.setIdleTimeout(std::chrono::milliseconds(1500));
    QStringList heard;
    instance.setHandler([&heard](const QString& command) {
        heard << command;
        return InstanceAnswer{};
    });
    const QByteArray show = "{\"command\":\"show\"}\n";

    // A line as long as a request may be is carried out; one byte more and
    // none of it is, not even what follows the first 4,095 bytes.
    {
        RawAsker longest(name);
        ASSERT_TRUE(longest.connected());
        const QByteArray start = "{\"command\":\"show\",\"pad\":\"";
        QByteArray line = start + QByteArray(4095 - start.size() - 2, 'x') + "\"}";
        ASSERT_EQ(line.size(), 4095);
        line += '\n';
        ASSERT_TRUE(longest.send(line));
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 5000));
        EXPECT_EQ(heard.value(0), "show");

        RawAsker tooLong(name);
        QByteArray crafted = QByteArray(4095, 'x') + show;
        ASSERT_TRUE(tooLong.send(crafted));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tooLong.closed(); }, 5000))
            << "the connection is closed";
        EXPECT_EQ(tooLong.received, QByteArray()) << "and nothing of it answered";
        EXPECT_EQ(heard.size(), 1) << "or carried out";
    }

    // Answers the asker never reads: the connection goes, and with it what
    // it asked for.
    {
        heard.clear();
        RawAsker deaf(name);
        const int lines = 400000;
        QByteArray flood(lines, '\n');
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                deaf.send(flood);
                return deaf.hungUp();
            },
            20000))
            << "closed once too much is unread";
        EXPECT_LT(heard.size(), lines / 2);
    }

    // At most sixteen at once; a seventeenth is closed at once, and a
    // silent one once its time is up.
    {
        std::vector<std::unique_ptr<RawAsker>> served;
        for (int i = 0; i < 16; ++i) {
            served.push_back(std::make_unique<RawAsker>(name));
            ASSERT_TRUE(served.back()->connected());
            QTest::qWait(20);
        }
        RawAsker extra(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return extra.closed(); }, 5000));
        EXPECT_FALSE(served.front()->closed()) << "the first ones are still served";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(served.begin(), served.end(),
                                   [](const auto& asker) { return asker->closed(); });
            },
            10000))
            << "silent connections are closed";
        RawAsker later(name);
        heard.clear();
        QByteArray line = show;
        ASSERT_TRUE(later.send(line));
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 5000))
            << "and their places are free again";
    }
}

// One instance per user and display, however the display is spelled.
TEST(Launch, TheInstanceIsKeyedOnTheDisplayNotItsSpelling) {
    const QString runtime = QStringLiteral("/run/user/1000");
    // Without a second argument the Wayland name is empty and the X11 name alone makes the key.
    const auto key = [&](const char* x11, const char* wayland = "") {
        return SingleInstance::displayKey(QString::fromLatin1(x11), QString::fromLatin1(wayland),
                                          runtime);
    };
    // The screen number after the dot is dropped, so ":0.1" equals ":0", and "unix" and
    // "localhost" count as this machine. A different display number or another host gives a
    // different key.
    for (const char* same : {":0.0", "unix:0", "localhost:0", ":0.1"}) {
        EXPECT_EQ(key(same), key(":0")) << same;
    }
    EXPECT_NE(key(":1"), key(":0"));
    EXPECT_NE(key("otherhost:0"), key(":0"));
    // A Wayland name wins over the X11 one, and a relative name is completed with the runtime
    // folder: "wayland-0" becomes "/run/user/1000/wayland-0".
    EXPECT_EQ(key(":0", "wayland-0"), key("", "/run/user/1000/wayland-0"));
    EXPECT_NE(key(":0", "wayland-0"), key(":0"));
}

TEST(Launch, WithoutADisplayItSaysSoAndEnds) {
    if (!QFile::exists(QStringLiteral(QUILLET_BINARY))) {
        GTEST_SKIP() << "the program is not built here";
    }
    QProcess quillet;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a value such as "offscreen" would let Qt start without any
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    quillet.setProcessEnvironment(environment);
    quillet.start(QStringLiteral(QUILLET_BINARY), {});
    ASSERT_TRUE(quillet.waitForFinished(10000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(quillet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.exitCode(), 1);
    EXPECT_EQ(quillet.readAllStandardError(),
              "Quillet needs a graphical session: no X11 or Wayland display was found.\n");
}

} // namespace
} // namespace quillet
