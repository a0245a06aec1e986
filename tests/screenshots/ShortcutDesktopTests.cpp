#include "QtPrinting.h"
#include "ScreenshotFolders.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopShell.h"
#include "screenshots/ScreenshotService.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace quillet;
using quillet::test::ScreenshotFolders;

namespace {

constexpr int waitMs = 10000;

// Runs xdotool while the event loop keeps serving the key sources, so that
// every key is handled when it happens.
void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 2 * waitMs));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A tap of Alt of 0.1 s, and a pause before the next.
QStringList tap() {
    return {"keydown", "alt", "sleep", "0.1", "keyup", "alt", "sleep", "0.15"};
}
QStringList taps(int count) {
    QStringList steps;
    for (int i = 0; i < count; ++i) {
        steps += tap();
    }
    return steps;
}

// A window of another X client that takes the keyboard focus and reads the
// keys it gets on its own connection, as any application would.
class KeyboardWindow {
public:
    KeyboardWindow()
        : m_connection(x11::X11Connection::open()) {
        xcb_connection_t* c = m_connection->get();
        m_window = xcb_generate_id(c);
        const uint32_t values[] = {0xFFFFFF, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection->root(), 100, 100, 400,
                          300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_connection->screen().root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const QByteArray name("typing");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_connection->atom("_NET_WM_NAME"),
                            m_connection->atom("UTF8_STRING"), 8, uint32_t(name.size()),
                            name.constData());
        xcb_map_window(c, m_window);
        m_connection->flush();
    }
    ~KeyboardWindow() {
        xcb_destroy_window(m_connection->get(), m_window);
        m_connection->flush();
    }

    // Asks the window manager to activate it and waits until it has the
    // keyboard focus.
    bool focus() {
        if (!QTest::qWaitFor([&] { return viewable(); }, waitMs)) {
            return false;
        }
        xdotool({"windowactivate", "--sync", QString::number(m_window)});
        return QTest::qWaitFor(
            [&] {
                x11::XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(
                    m_connection->get(), xcb_get_input_focus(m_connection->get()), nullptr));
                return reply && reply->focus == m_window;
            },
            waitMs);
    }

    struct Keys {
        int presses = 0;
        // Presses while Alt was down.
        int altPresses = 0;
        int releases = 0;
    };
    // The keys received so far.
    Keys keys() {
        while (x11::XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection->get())}) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_KEY_PRESS) {
                ++m_keys.presses;
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                if (key->state & XCB_MOD_MASK_1) {
                    ++m_keys.altPresses;
                }
            } else if (type == XCB_KEY_RELEASE) {
                ++m_keys.releases;
            }
        }
        return m_keys;
    }

private:
    bool viewable() {
        x11::XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection->get(), xcb_get_window_attributes(m_connection->get(), m_window),
            nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::unique_ptr<x11::X11Connection> m_connection;
    xcb_window_t m_window = XCB_NONE;
    Keys m_keys;
};

// True while someone holds the keyboard and the pointer, as the selection
// does once it waits for input.
bool inputIsGrabbed() {
    auto other = x11::X11Connection::open();
    xcb_connection_t* c = other->get();
    x11::XcbReply<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, other->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    x11::XcbReply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, other->root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    return keyboard && keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED && pointer &&
           pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Ends the selection under way with Escape, as a user would.
void cancelSelection(ScreenshotService& service) {
    ASSERT_TRUE(QTest::qWaitFor(inputIsGrabbed, waitMs)) << "the selection never started";
    // slop polls the keyboard: hold the key for a moment.
    xdotool({"keydown", "Escape", "sleep", "0.1", "keyup", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, waitMs));
    EXPECT_EQ(service.message(), "Screenshot canceled");
}

class ShortcutDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the X11 test desktop";
        }
    }

    // Nothing a cancelled selection might leave goes to the real folders.
    ScreenshotFolders m_folders;
    x11::X11DesktopShell m_shell;
    x11::MaimScreenshotTool m_tool;
};

TEST_F(ShortcutDesktop, TripleAltInAnotherApplicationStartsAnAreaSelection) {
    struct Case {
        const char* name;
        QStringList input;
        bool fires;
        // What the focused window must have got.
        int presses;
        int altPresses;
    };
    const QStringList altB = {"keydown", "alt",  "sleep", "0.05", "key",   "b",
                              "sleep",   "0.05", "keyup", "alt",  "sleep", "0.15"};
    const QStringList shiftAlt = {"keydown", "shift", "keydown", "alt",   "sleep", "0.1",
                                  "keyup",   "alt",   "keyup",   "shift", "sleep", "0.15"};
    const QStringList capsLock = {"key", "Caps_Lock"};
    const std::vector<Case> cases = {
        {"three taps", taps(3), true, 3, 0},
        {"typing and Alt combinations",
         QStringList{"key", "h", "e", "l", "l", "o"} + altB + altB + altB, false, 11, 3},
        {"Shift joins every tap", shiftAlt + shiftAlt + shiftAlt, false, 6, 0},
        {"Caps Lock between taps", capsLock + tap() + capsLock + taps(2), true, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardWindow other;
        ASSERT_TRUE(other.focus());
        ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
        ScreenshotService service(m_tool, m_shell);
        ASSERT_TRUE(service.shortcutReady());
        service.setMode(ScreenshotMode::screen);

        if (c.fires) {
            xdotool(c.input);
            ASSERT_TRUE(QTest::qWaitFor([&] { return service.capturing(); }, waitMs));
            EXPECT_EQ(service.mode(), ScreenshotMode::area);
        } else {
            // A letter after the input: once the window has it, every key
            // before it has reached the service's connection too.
            xdotool(c.input + QStringList{"key", "z"});
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return other.keys().presses == c.presses + 1; }, waitMs));
            QCoreApplication::processEvents();
            EXPECT_FALSE(service.capturing());
        }
        const int sentinel = c.fires ? 0 : 1;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return other.keys().presses == c.presses + sentinel; }, waitMs))
            << other.keys().presses << " keys reached the focused window";
        EXPECT_EQ(other.keys().releases, c.presses + sentinel);
        EXPECT_EQ(other.keys().altPresses, c.altPresses);
        if (c.fires) {
            cancelSelection(service);
        }
    }
}

TEST_F(ShortcutDesktop, TripleAltInQuilletsOwnWindowFiresOnce) {
    QWidget window;
    window.setGeometry(600, 300, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ScreenshotService service(m_tool, m_shell);
    // Both key sources hear the taps.
    ASSERT_TRUE(service.shortcutReady());
    QSignalSpy capturing(&service, &ScreenshotService::capturingChanged);
    xdotool(taps(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.capturing(); }, waitMs));
    EXPECT_EQ(service.mode(), ScreenshotMode::area);
    // The window with the keyboard may be the drawing overlay: it stays.
    EXPECT_TRUE(window.isVisible()) << "the capture hid a window of ours";
    cancelSelection(service);
    EXPECT_EQ(capturing.count(), 2);

    // A dialog of ours that closes leaves no window of ours with the keys,
    // while Qt still calls the application active: the desktop-wide source
    // takes the taps.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.reject();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, waitMs));
    xdotool(taps(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.capturing(); }, waitMs))
        << "application state " << QGuiApplication::applicationState();
    cancelSelection(service);
    EXPECT_EQ(capturing.count(), 4);
}

// Makes the Alt keys Super keys in the server's modifier mapping while it
// lives, and then puts the mapping back as it was.
class AltKeysAsSuper {
public:
    AltKeysAsSuper()
        : m_connection(x11::X11Connection::open()) {
        xcb_connection_t* c = m_connection->get();
        x11::XcbReply<xcb_get_modifier_mapping_reply_t> reply(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        m_perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
        m_saved.assign(keycodes, keycodes + 8 * m_perModifier);
        // Rows of twice the width: Mod4 (row 6) takes Mod1's (row 3) keys.
        std::vector<xcb_keycode_t> changed(16 * m_perModifier, 0);
        for (int row = 0; row < 8; ++row) {
            std::copy_n(&m_saved[row * m_perModifier], m_perModifier,
                        &changed[row * 2 * m_perModifier]);
        }
        std::copy_n(&m_saved[3 * m_perModifier], m_perModifier,
                    &changed[6 * 2 * m_perModifier + m_perModifier]);
        std::fill_n(&changed[3 * 2 * m_perModifier], m_perModifier, 0);
        m_changed = set(changed, 2 * m_perModifier);
    }
    ~AltKeysAsSuper() { set(m_saved, m_perModifier); }

    bool changed() const { return m_changed; }

private:
    bool set(const std::vector<xcb_keycode_t>& keycodes, int perModifier) {
        xcb_connection_t* c = m_connection->get();
        x11::XcbReply<xcb_set_modifier_mapping_reply_t> reply(xcb_set_modifier_mapping_reply(
            c, xcb_set_modifier_mapping(c, uint8_t(perModifier), keycodes.data()), nullptr));
        return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
    }

    std::unique_ptr<x11::X11Connection> m_connection;
    int m_perModifier = 0;
    std::vector<xcb_keycode_t> m_saved;
    bool m_changed = false;
};

TEST_F(ShortcutDesktop, TheServersModifierMappingSaysWhichKeyIsAlt) {
    KeyboardWindow other;
    ASSERT_TRUE(other.focus());
    ScreenshotService service(m_tool, m_shell);
    ASSERT_TRUE(service.shortcutReady());

    {
        AltKeysAsSuper superKeys;
        ASSERT_TRUE(superKeys.changed());
        xdotool(taps(3) + QStringList{"key", "z"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.keys().presses == 4; }, waitMs));
        QCoreApplication::processEvents();
        EXPECT_FALSE(service.capturing()) << "a Super key counted as Alt";
    }
    // Alt again.
    xdotool(taps(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.capturing(); }, waitMs));
    cancelSelection(service);
}

// An X server of its own, which the test can take away and bring back.
class PrivateXServer {
public:
    ~PrivateXServer() { stop(); }

    // On a free display the first time, on the same one after that.
    bool start() {
        // Without -noreset the server starts over when the probe below leaves
        // as its last client, and may drop whoever connects meanwhile.
        QStringList arguments{"-nolisten", "tcp", "-noreset", "-screen", "0", "320x240x24"};
        arguments.prepend(m_display.isEmpty() ? QStringLiteral("-displayfd") : m_display);
        if (m_display.isEmpty()) {
            arguments.insert(1, QStringLiteral("1"));
        }
        m_process.start(QStringLiteral("Xvfb"), arguments);
        if (m_display.isEmpty()) {
            if (!QTest::qWaitFor([&] { return m_process.canReadLine(); }, waitMs)) {
                return false;
            }
            m_display = QStringLiteral(":") + QString::fromLatin1(m_process.readLine()).trimmed();
        }
        return QTest::qWaitFor(
            [&] {
                try {
                    x11::X11Connection::open(m_display.toLatin1());
                    return true;
                } catch (const Error&) {
                    return false;
                }
            },
            waitMs);
    }
    void stop() {
        m_process.terminate();
        m_process.waitForFinished();
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

TEST_F(ShortcutDesktop, ALostKeySourceIsArmedAgain) {
    PrivateXServer server;
    ASSERT_TRUE(server.start());
    // Only the key source opens new connections; Qt keeps its own display.
    const QByteArray desktop = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display().toLatin1());
    struct Restore {
        QByteArray display;
        ~Restore() { qputenv("DISPLAY", display); }
    } restore{desktop};

    ScreenshotService service(m_tool, m_shell);
    EXPECT_TRUE(service.shortcutReady());

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.shortcutReady(); }, waitMs));
    service.enableShortcut();
    EXPECT_EQ(service.message(),
              "Optional: triple Alt needs an X11 session. The screenshot button works without it.");

    // Back again: the service's next refresh arms the shortcut.
    ASSERT_TRUE(server.start());
    auto* refresh = service.findChild<QTimer*>();
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->interval(), 2000);
    EXPECT_TRUE(refresh->isActive());
    QTimerEvent tick(refresh->timerId());
    QCoreApplication::sendEvent(refresh, &tick);
    EXPECT_TRUE(service.shortcutReady());
    service.enableShortcut();
    EXPECT_EQ(service.message(), "Triple Alt is ready");
}

} // namespace
