#include "QmlHarness.h"
#include "ui/VeskDesign.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// A property that is missing or is not a colour gives an invalid QColor here, not a failure, so a
// misspelt name shows up only in the caller's comparison.
QColor colorOf(QQuickItem* item, const char* property) {
    return item->property(property).value<QColor>();
}

// Multiplies the alpha the colour already has instead of replacing it: 0.68 on an opaque colour
// gives 0.68, on a half-transparent one 0.34.
QColor alpha(QColor color, double a) {
    color.setAlphaF(float(color.alphaF() * a));
    return color;
}

// RGB must match exactly, while alpha gets a tolerance because a colour that went through text
// keeps only 8 bits of it: 0.68 becomes 173 of 255, which reads back as 0.678.
void expectColor(const QColor& actual, const QColor& expected, const std::string& what) {
    EXPECT_EQ(actual.rgb(), expected.rgb()) << what;
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.01) << what;
}

// Read from the palette at each call, so the result follows the theme the test runs under and any
// palette set before the call.
QColor primaryColor() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

// The colour the icon provider is asked to paint, read back from the image URL.
QColor iconColor(QQuickItem* icon) {
    const QString url = icon->property("source").toUrl().toString();
    // The last path segment holds the hex digits without their '#'. QColor reads eight digits with
    // the alpha first, so a translucent tint survives the trip through the URL.
    return QColor(u'#' + url.section(u'/', -1));
}

struct ToolCase {
    const char* name;
    bool selected;
    bool destructive;
    bool enabled;
    bool hovered;
    double expectedFill;
    double expectedOpacity;
    enum { primary68, primary, red } foreground;
    // A selected choice is outlined in the control colour.
    bool outlined = false;
};

} // namespace

TEST(VeskControlStyle, ColoursFillAndOpacityFollowTheButtonsState) {
    const ToolCase cases[] = {
        {"plain", false, false, true, false, 0.0, 1.0, ToolCase::primary68},
        {"hovered", false, false, true, true, 0.08, 1.0, ToolCase::primary68},
        {"selected", true, false, true, false, 0.14, 1.0, ToolCase::primary, true},
        {"selected wins over hover", true, false, true, true, 0.14, 1.0, ToolCase::primary, true},
        {"destructive", false, true, true, false, 0.0, 1.0, ToolCase::red},
        {"destructive and selected", true, true, true, false, 0.14, 1.0, ToolCase::red, true},
        {"disabled shows no hover", false, false, false, true, 0.0, 0.4, ToolCase::primary68},
    };
    for (const ToolCase& c : cases) {
        // Without motion the colours are final at once.
        QmlHarness qml({.reduceMotion = true});
        QQuickItem* button = qml.create(
            QStringLiteral(
                "VeskToolButton { x: 20; y: 20; title: \"Camera\"; symbol: \"video.fill\"; "
                "selected: %1; destructive: %2; enabled: %3 }")
                .arg(qmlBool(c.selected))
                .arg(qmlBool(c.destructive))
                .arg(qmlBool(c.enabled)));
        ASSERT_TRUE(button);
        qml.render();
        if (c.hovered) {
            QTest::mouseMove(&qml.window(), QPoint(10, 10));
            QTest::mouseMove(&qml.window(), QPoint(36, 36));
        }
        const QColor expectedForeground =
            c.foreground == ToolCase::red       ? VeskDesign::recordingColor()
            : c.foreground == ToolCase::primary ? primaryColor()
                                                : alpha(primaryColor(), 0.68);
        expectColor(iconColor(child(button, "symbol")), expectedForeground, c.name);
        QQuickItem* background = child(button, "controlBackground");
        EXPECT_NEAR(colorOf(background, "color").alphaF(), c.expectedFill, 0.01) << c.name;
        EXPECT_DOUBLE_EQ(button->opacity(), c.expectedOpacity) << c.name;
        QObject* border = background->property("border").value<QObject*>();
        EXPECT_EQ(border->property("width").toReal(), c.outlined ? 1.0 : 0.0) << c.name;
    }
}

// An input that is on is filled with the accent, its symbol in the colour
// that reads on it; under the pointer the fill changes visibly, on or off.
TEST(VeskControlStyle, AToggleThatIsOnIsFilledAndHoverStandsOut) {
    struct Case {
        const char* name;
        bool on;
        bool hovered;
    } cases[] = {{"off", false, false},
                 {"off hovered", false, true},
                 {"on", true, false},
                 {"on hovered", true, true}};
    QColor fills[4];
    int i = 0;
    for (const Case& c : cases) {
        QmlHarness qml({.reduceMotion = true});
        VeskDesign* design = qml.engine().singletonInstance<VeskDesign*>(
            qmlTypeId("Quillet.Ui", 1, 0, "VeskDesign"));
        QQuickItem* button =
            qml.create(QStringLiteral("VeskToolButton { x: 20; y: 20; title: \"Camera\"; symbol: "
                                      "\"video.fill\"; toggle: true; selected: %1 }")
                           .arg(qmlBool(c.on)));
        qml.render();
        if (c.hovered) {
            QTest::mouseMove(&qml.window(), QPoint(10, 10));
            QTest::mouseMove(&qml.window(), QPoint(36, 36));
        }
        const QColor fill = colorOf(child(button, "controlBackground"), "color");
        fills[i++] = fill;
        if (c.on && !c.hovered) {
            expectColor(fill, design->onFill(), c.name);
            expectColor(iconColor(child(button, "symbol")), design->onSymbol(), c.name);
        }
        EXPECT_EQ(bool(accessibleState(button).checked), c.on) << c.name;
        EXPECT_TRUE(accessibleState(button).checkable) << c.name;
    }
    EXPECT_NE(fills[0], fills[1]) << "hover shows on an input that is off";
    EXPECT_NE(fills[2].rgb(), fills[3].rgb()) << "and on one that is on";
}

TEST(VeskControlStyle, PressingShrinksUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        QmlHarness qml({.reduceMotion = reduceMotion});
        QQuickItem* button =
            qml.create(QStringLiteral("VeskChoiceButton { x: 20; y: 20; title: \"30 fps\" }"));
        qml.render();
        QTest::mousePress(&qml.window(), Qt::LeftButton, {}, QPoint(40, 35));
        EXPECT_DOUBLE_EQ(button->property("targetScale").toReal(), reduceMotion ? 1.0 : 0.96);
        if (reduceMotion) {
            EXPECT_DOUBLE_EQ(button->scale(), 1.0); // and nothing animates
        }
        EXPECT_NEAR(button->property("fillOpacity").toReal(), 0.2, 0.01);
        QTest::mouseRelease(&qml.window(), Qt::LeftButton, {}, QPoint(40, 35));
        EXPECT_DOUBLE_EQ(button->property("targetScale").toReal(), 1.0);
    }
}

TEST(VeskControlStyle, IncreasedContrastAddsAHalfOpaqueBorder) {
    for (bool contrast : {false, true}) {
        QmlHarness qml({.increaseContrast = contrast});
        QQuickItem* button =
            qml.create(QStringLiteral("VeskToolButton { title: \"Camera\"; symbol: \"camera\" }"));
        // No render is needed, since the border's width and colour are read as properties and not
        // from pixels.
        QObject* border = child(button, "controlBackground")->property("border").value<QObject*>();
        EXPECT_EQ(border->property("width").toReal(), contrast ? 1.0 : 0.0);
        if (contrast) {
            expectColor(border->property("color").value<QColor>(), alpha(primaryColor(), 0.5),
                        "border");
        }
    }
}

TEST(VeskToolButton, ToolTipAndAccessibleValueComeFromStateAndSelection) {
    struct Case {
        const char* title;
        const char* state;
        bool selected;
        const char* toolTip;
        const char* value;
    } cases[] = {
        {"Drawing tools", "Needs X11", false, "Drawing tools: Needs X11", "Needs X11"},
        {"Capture options", "Collapsed", false, "Capture options: Collapsed", "Collapsed"},
        {"Screenshot", "", true, "Screenshot", "Selected"},
        {"Screenshot", "", false, "Screenshot", ""},
    };
    QmlHarness qml;
    for (const Case& c : cases) {
        QQuickItem* button = qml.create(QStringLiteral("VeskToolButton { title: \"%1\"; stateText: "
                                                       "\"%2\"; selected: %3; symbol: \"camera\" }")
                                            .arg(QLatin1String(c.title), QLatin1String(c.state))
                                            .arg(qmlBool(c.selected)));
        EXPECT_EQ(button->property("toolTipText").toString(), QLatin1String(c.toolTip));
        EXPECT_EQ(accessibleName(button), QLatin1String(c.title));
        EXPECT_EQ(accessibleDescription(button), QLatin1String(c.value)) << c.title;
    }
}

TEST(VeskChoiceButton, SelectionSetsWeightAndAccessibleValue) {
    QmlHarness qml;
    for (bool selected : {false, true}) {
        QQuickItem* button =
            qml.create(QStringLiteral("VeskChoiceButton { title: \"Area\"; selected: %1 }")
                           .arg(qmlBool(selected)));
        EXPECT_EQ(accessibleName(button), u"Area");
        EXPECT_EQ(accessibleDescription(button), selected ? u"Selected" : u"");
        // A lower bound only, as the width may grow with the title's text and font, while the
        // height is fixed.
        EXPECT_GE(button->implicitWidth(), 58 + 10);
        EXPECT_EQ(button->implicitHeight(), 30);
    }
}

TEST(VeskButtons, AScreenReadersPressClicksOnlyWhenEnabled) {
    QmlHarness qml;
    for (const char* type : {"VeskToolButton", "VeskChoiceButton", "VeskPrimaryAction"}) {
        for (bool enabled : {true, false}) {
            // The counter is declared on the instance in the snippet, so the same text works for
            // the three types and each new button starts at 0.
            QQuickItem* button = qml.create(
                QStringLiteral("%1 { property int clicks: 0; enabled: %2; onClicked: clicks++ }")
                    .arg(QLatin1String(type))
                    .arg(qmlBool(enabled)));
            // The press goes through the accessibility interface, not the window, so it is the
            // control itself that has to refuse it when disabled.
            accessiblePress(button);
            EXPECT_EQ(button->property("clicks").toInt(), enabled ? 1 : 0) << type;
        }
    }
}

namespace {
// Starts from the current palette and changes two roles, in every colour group, because setColor()
// is given no group; the other roles keep their values.
QPalette darkPalette() {
    QPalette p = QGuiApplication::palette();
    p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x22));
    p.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    return p;
}
} // namespace

TEST(VeskPrimaryAction, CapsuleAndLabelColoursInLightDarkAndRecording) {
    struct Case {
        const char* name;
        bool dark;
        bool recording;
        // The grey window makes translucency measurable: the light and dark rows expect the
        // blended result, while the recording rows expect the red unmixed, so there no grey may
        // shine through.
        QRgb capsuleOverGrey; // rendered over a 0x808080 window
        QColor label;
    } cases[] = {
        {"light", false, false, qRgb(18, 18, 18), Qt::white},
        {"dark", true, false, qRgb(245, 245, 245), Qt::black},
        {"recording, light", false, true, VeskDesign::recordingColor().rgb(), Qt::white},
        {"recording, dark", true, true, VeskDesign::recordingColor().rgb(), Qt::white},
    };
    // The palette belongs to the whole process. The loop uses only EXPECT checks, because an
    // ASSERT that failed would return before the restore below and leave later tests with a dark
    // palette.
    const QPalette original = QGuiApplication::palette();
    for (const Case& c : cases) {
        // Set before the harness exists, so the controls are created under the palette being
        // tested.
        QGuiApplication::setPalette(c.dark ? darkPalette() : original);
        QmlHarness qml;
        qml.window().setColor(QColor(0x80, 0x80, 0x80));
        // An empty contentItem removes the label, which could otherwise cover the pixel read
        // below.
        QQuickItem* button = qml.create(
            QStringLiteral(
                "VeskPrimaryAction { width: 82; height: 32; recording: %1; contentItem: Item {} }")
                .arg(qmlBool(c.recording)));
        const QImage picture = qml.render();
        // (41, 16) is the centre of the 82 by 32 button.
        const QRgb pixel = picture.pixel(41, 16);
        EXPECT_NEAR(qRed(pixel), qRed(c.capsuleOverGrey), 2) << c.name;
        EXPECT_NEAR(qGreen(pixel), qGreen(c.capsuleOverGrey), 2) << c.name;
        EXPECT_NEAR(qBlue(pixel), qBlue(c.capsuleOverGrey), 2) << c.name;
        EXPECT_EQ(button->property("labelColor").value<QColor>(), c.label) << c.name;
        // The capsule's ends are round: the corner shows the window.
        EXPECT_EQ(picture.pixel(1, 1), qRgb(0x80, 0x80, 0x80)) << c.name;
    }
    QGuiApplication::setPalette(original);
}

TEST(VeskPrimaryAction, OpacityWhenDisabledAndPressed) {
    QmlHarness qml;
    QQuickItem* disabled = qml.create(QStringLiteral("VeskPrimaryAction { enabled: false }"));
    EXPECT_DOUBLE_EQ(disabled->property("targetOpacity").toReal(), 0.4);
    QQuickItem* button =
        qml.create(QStringLiteral("VeskPrimaryAction { x: 100; width: 82; height: 32 }"));
    qml.render();
    // The second button covers x from 100 to 182 and y from 0 to 32, so this point is inside it.
    QTest::mousePress(&qml.window(), Qt::LeftButton, {}, QPoint(140, 16));
    EXPECT_DOUBLE_EQ(button->property("targetOpacity").toReal(), 0.75);
    EXPECT_DOUBLE_EQ(button->property("targetScale").toReal(), 0.97);
    QTest::mouseRelease(&qml.window(), Qt::LeftButton, {}, QPoint(140, 16));
    EXPECT_DOUBLE_EQ(button->property("targetOpacity").toReal(), 1.0);
}

TEST(VeskFloatingSurface, SolidWithABorderWhenTransparencyOrContrastAsks) {
    struct Case {
        bool transparency;
        bool contrast;
        double border;
    } cases[] = {{false, false, 0.0}, {true, false, 0.15}, {false, true, 0.5}, {true, true, 0.5}};
    for (const Case& c : cases) {
        QmlHarness qml({.reduceTransparency = c.transparency, .increaseContrast = c.contrast});
        QQuickItem* surface =
            qml.create(QStringLiteral("VeskFloatingSurface { width: 100; height: 60 }"));
        // Whether the desktop composites depends on where the test runs, so the expectation asks
        // the same singleton the QML engine uses instead of assuming an answer.
        const bool compositing =
            qml.engine()
                .singletonInstance<VeskDesign*>(qmlTypeId("Quillet.Ui", 1, 0, "VeskDesign"))
                ->compositing();
        const bool solid = c.transparency || c.contrast || !compositing;
        EXPECT_EQ(surface->property("solid").toBool(), solid);
        EXPECT_NEAR(colorOf(child(surface, "surfaceBackground"), "color").alphaF(),
                    solid ? 1.0 : 0.9, 0.01);
        EXPECT_DOUBLE_EQ(surface->property("borderOpacity").toReal(), c.border);
        EXPECT_EQ(child(surface, "surfaceBorder")->isVisible(), c.border > 0);
    }
}

TEST(VeskDesign, TheMenuBarImageIsTheFramedDotInOneColour) {
    const QImage image = VeskDesign::menuBarImage(Qt::red, 2.0);
    // 18 points at a scale of 2 give 36 pixels, and the image must carry its scale so that it
    // still measures 18 points.
    EXPECT_EQ(image.size(), QSize(36, 36));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
    EXPECT_EQ(image.pixelColor(18, 18), QColor(Qt::red)); // the dot
    EXPECT_EQ(image.pixelColor(2, 18).red(), 255);        // the frame's left side
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);         // outside the frame
    EXPECT_EQ(image.pixelColor(10, 18).alpha(), 0);       // between frame and dot
}

TEST(VeskDesign, TheInstalledIconIsTheTrayMarkInTheRecordingRed) {
    QSvgRenderer svg(QStringLiteral(QUILLET_SOURCE_DIR "/data/quillet.svg"));
    ASSERT_TRUE(svg.isValid());
    // Both at 4 device pixels a point: the tray's figure, and the icon drawn
    // on the same 18-point square.
    const QImage mark = VeskDesign::menuBarImage(VeskDesign::recordingColor(), 4.0)
                            .convertToFormat(QImage::Format_ARGB32);
    // The format matches the converted mark, and the size is 18 × 4 = 72 pixels a side.
    QImage icon(mark.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before the icon is drawn over it.
    icon.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&icon);
        svg.render(&painter);
    }
    double alphaDifference = 0;
    int colourMismatches = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor a = icon.pixelColor(x, y);
            const QColor b = mark.pixelColor(x, y);
            alphaDifference += std::abs(a.alpha() - b.alpha());
            // Colour is judged only on fully opaque pixels; on partly covered edges, rounding can
            // shift it slightly.
            if (a.alpha() == 255 && a.rgb() != VeskDesign::recordingColor().rgb()) {
                ++colourMismatches;
            }
        }
    }
    // The mean difference must stay below 2 of 255 levels: over 72 × 72 = 5184 pixels the sum may
    // reach just under 10368, which leaves room for differing edges but not for a shifted shape.
    EXPECT_LT(alphaDifference / (icon.width() * icon.height()), 2.0);
    EXPECT_EQ(colourMismatches, 0);
    EXPECT_EQ(icon.pixelColor(36, 36).rgb(), VeskDesign::recordingColor().rgb()); // the dot
    // 20 pixels at 4 per point is 5 points in, the same spot the 2× test reads at x = 10.
    EXPECT_EQ(icon.pixelColor(20, 36).alpha(), 0); // between frame and dot
}

TEST(VeskButtons, OnlyTheCapsuleTakesClicks) {
    QmlHarness qml;
    QQuickItem* tool = qml.create(QStringLiteral(
        "VeskToolButton { x: 0; y: 0; property int clicks: 0; onClicked: clicks++ }"));
    QQuickItem* primary = qml.create(QStringLiteral(
        "VeskPrimaryAction { x: 100; y: 0; width: 82; height: 32; property int clicks: 0; "
        "onClicked: clicks++ }"));
    qml.render();
    // The last two points lie in the primary button's rectangle but outside its capsule: the left
    // end's centre is (116, 16) with radius 16, and (101, 1) is about 21 away.
    for (QPoint corner : {QPoint(1, 1), QPoint(101, 1), QPoint(181, 31)}) {
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, corner);
    }
    EXPECT_EQ(tool->property("clicks").toInt(), 0);
    EXPECT_EQ(primary->property("clicks").toInt(), 0);
    QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(16, 16));
    // 12 pixels from the centre of the left end, so within its radius of 16.
    QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(104, 16)); // inside the round end
    EXPECT_EQ(tool->property("clicks").toInt(), 1);
    EXPECT_EQ(primary->property("clicks").toInt(), 1);
}

// Keyboard users press the focused button with Enter as with Space.
TEST(VeskButtons, EnterAndSpacePressTheFocusedButton) {
    const char* buttons[] = {
        "BorderlessButton { text: \"Show in Folder\" }",
        "PushButton { text: \"Enable shortcut\" }",
        "VeskToolButton { title: \"Camera\"; symbol: \"video.fill\" }",
        "VeskSwitch { title: \"Camera\" }",
        "StopButton {}",
        "MenuButton { text: \"Display\" }",
        "VeskPrimaryAction { text: \"Record\" }",
    };
    for (const char* qmlText : buttons) {
        SCOPED_TRACE(qmlText);
        QmlHarness qml({.reduceMotion = true});
        QQuickItem* button = qml.create(QString::fromLatin1(qmlText));
        ASSERT_TRUE(button);
        qml.window().show();
        // Keys are sent only once the window is exposed, and the ASSERT on active focus below
        // makes sure they have a button to reach.
        ASSERT_TRUE(waitUntil([&] { return qml.window().isExposed(); }));
        button->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasActiveFocus());
        // The signal is named as text because the compiler knows the button only as a QQuickItem,
        // which declares no clicked().
        QSignalSpy clicks(button, SIGNAL(clicked()));
        // Return is the main key and Enter the one on the keypad; Qt reports them as different
        // keys, so a control has to handle both.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QTest::keyClick(&qml.window(), key);
        }
        // Exactly three: one click per key, so a control that answers a key twice fails as well.
        EXPECT_EQ(clicks.size(), 3);
    }
}

// Secondary text reads at 4.5:1, tracks, outlines and the "on" fill stand
// out 3:1 from the panel, and the symbol on that fill 3:1 from it, whatever
// shows through the translucent surface, in light and dark.
TEST(VeskDesign, SecondaryTextAndControlsMeetTheirContrast) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness qml({.dark = dark});
        VeskDesign* design = qml.engine().singletonInstance<VeskDesign*>(
            qmlTypeId("Quillet.Ui", 1, 0, "VeskDesign"));
        ASSERT_TRUE(design);
        const struct {
            const char* name;
            QColor colour;
            double ratio;
        } cases[] = {{"secondary text", design->secondaryText(), 4.5},
                     {"control track", design->controlTrack(), 3.0},
                     {"on fill", design->onFill(), 3.0}};
        for (const auto& c : cases) {
            for (const QColor& background :
                 VeskDesign::surfaceBackgrounds(design->windowBackground())) {
                EXPECT_GE(VeskDesign::contrast(c.colour, background), c.ratio)
                    << c.name << ": " << c.colour.name().toStdString() << " on "
                    << background.name().toStdString();
            }
        }
        EXPECT_GE(VeskDesign::contrast(design->onSymbol(), design->onFill()), 3.0);
        // Still fainter than the primary text it stands beside.
        EXPECT_LT(VeskDesign::contrast(design->secondaryText(), design->windowBackground()),
                  VeskDesign::contrast(design->primary(), design->windowBackground()));
    }
}

// The tool tip goes above what it names, clear of the row below it; below
// only where the screen ends above.
TEST(VeskDesign, ToolTipsGoAboveTheirItemInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize tip(120, 22);
    const struct {
        QRect item;
        QRect expected;
    } cases[] = {
        {QRect(1500, 500, 32, 32), QRect(1456, 472, 120, 22)},
        {QRect(1500, 10, 32, 32), QRect(1456, 48, 120, 22)},
        {QRect(1900, 500, 32, 32), QRect(1800, 472, 120, 22)},
        {QRect(-10, 500, 32, 32), QRect(0, 472, 120, 22)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VeskDesign::toolTipFrame(c.item, tip, screen), c.expected) << c.item.y();
    }
}

// Small error text reads at 4.5:1 or more on the panel, whatever shows
// through its translucent surface, in light and dark.
TEST(VeskDesign, ErrorTextIsReadableOnLightAndDarkPanels) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness qml({.dark = dark});
        VeskDesign* design = qml.engine().singletonInstance<VeskDesign*>(
            qmlTypeId("Quillet.Ui", 1, 0, "VeskDesign"));
        ASSERT_TRUE(design);
        // Confirms that the harness's setting reached the design; otherwise both rounds could
        // measure the same theme.
        ASSERT_EQ(design->dark(), dark);
        const QColor text = design->errorText();
        // The colour must hold against each background the panel's surface can end up with, not
        // just the plain window colour.
        for (const QColor& background :
             VeskDesign::surfaceBackgrounds(design->windowBackground())) {
            EXPECT_GE(VeskDesign::contrast(text, background), 4.5)
                << text.name().toStdString() << " on " << background.name().toStdString();
        }
        // Still a red, not black or white.
        EXPECT_GT(text.red(), text.green() + 40);
    }
    // The bare recording red misses the mark on a light panel; that is why.
    EXPECT_LT(VeskDesign::contrast(VeskDesign::recordingColor(), QColor(0xD7, 0xD7, 0xD7)), 4.5);
}
