#include "QtPrinting.h"
#include "ScreenshotFolders.h"
#include "platform/linux/UnavailablePlatform.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "screenshots/ScreenshotService.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quillet;
using quillet::test::ScreenshotFolders;

namespace {

struct KeyStep {
    QEvent::Type type;
    Qt::Key key;
    // As the X server reports them: the state before the event.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The release carries AltModifier because Alt was still down just before it; the press carries
// nothing because no key was held yet.
std::vector<KeyStep> tap() {
    return {{QEvent::KeyPress, Qt::Key_Alt}, {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier}};
}

std::vector<KeyStep> join(std::initializer_list<std::vector<KeyStep>> parts) {
    std::vector<KeyStep> steps;
    for (const auto& part : parts) {
        steps.insert(steps.end(), part.begin(), part.end());
    }
    return steps;
}

// A stand-in for maim that notes each start and ends as a cancelled
// selection does.
QByteArray countingTool(const QString& log) {
    // "$*" joins the arguments into one line, so one start adds one line to the log. The path sits
    // inside single quotes and must not contain one itself.
    return "printf '%s\\n' \"$*\" >> '" + QFile::encodeName(log) +
           "'\necho 'Selection was cancelled by keystroke or right-click.' >&2\nexit 1";
}

QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A desktop without a system-wide key source (Wayland) still has the keys
// typed into Quillet's own windows, which the service reads itself.
TEST(Shortcut, WithoutASystemWideKeySourceTapsInQuilletsWindowsStillWork) {
    UnavailablePlatform platform(QStringLiteral("Recording needs an X11 session."));
    QWindow window;
    window.resize(200, 100);

    struct Case {
        const char* name;
        std::vector<KeyStep> steps;
        bool fires;
    };
    const std::vector<Case> cases = {
        {"three taps", join({tap(), tap(), tap()}), true},
        {"Shift joins a tap",
         join({{{QEvent::KeyPress, Qt::Key_Alt},
                {QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier},
                {QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier},
                {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier}},
               tap(),
               tap()}),
         false},
        {"Control held over the taps",
         join({{{QEvent::KeyPress, Qt::Key_Control}}, tap(), tap(), tap()}), false},
        {"a letter between taps",
         join({tap(),
               tap(),
               {{QEvent::KeyPress, Qt::Key_A}, {QEvent::KeyRelease, Qt::Key_A}},
               tap()}),
         false},
        {"Caps Lock and Num Lock between and during taps",
         join({tap(),
               {{QEvent::KeyPress, Qt::Key_CapsLock}, {QEvent::KeyRelease, Qt::Key_CapsLock}},
               {{QEvent::KeyPress, Qt::Key_Alt},
                {QEvent::KeyPress, Qt::Key_NumLock, Qt::AltModifier},
                {QEvent::KeyRelease, Qt::Key_NumLock, Qt::AltModifier},
                {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier}},
               tap()}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenshotFolders folders;
        const QString log = folders.root() + QStringLiteral("/starts");
        folders.installTool(QStringLiteral("maim"), countingTool(log));
        x11::MaimScreenshotTool tool;
        ScreenshotService service(tool, platform.shell());
        EXPECT_FALSE(service.shortcutReady());
        service.enableShortcut();
        EXPECT_FALSE(service.shortcutReady());
        EXPECT_EQ(service.message(), "Optional: triple Alt needs an X11 session. The screenshot "
                                     "button works without it.");
        service.setMode(ScreenshotMode::window);
        QSignalSpy capturing(&service, &ScreenshotService::capturingChanged);
        window.show();

        for (const KeyStep& s : c.steps) {
            qt_handleKeyEvent(&window, s.type, s.key, s.modifiers);
        }
        EXPECT_EQ(service.capturing(), c.fires);
        if (!c.fires) {
            continue;
        }
        EXPECT_EQ(service.mode(), ScreenshotMode::area);
        // One selection, of an area: Quillet's own, which cannot hold the
        // keyboard here without a display, so it ends at once; maim (the
        // window selection) is never started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, 20000));
        EXPECT_EQ(capturing.count(), 2);
        EXPECT_TRUE(lines(log).isEmpty()) << lines(log).join(' ').toStdString();
    }
}

} // namespace
