// The drawing session's rules on a scripted clock: sampling, the sample
// limit, the recovery copy's cadence, mark times and the editing commands.
#include "SessionFixture.h"
#include "capture/InertDesktopShell.h"
#include "presentation/DrawingPanel.h"
#include "presentation/PresentationToolbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWindow>
#include <functional>

namespace quillet::test {
namespace {

using SessionRules = SessionFixture;

// Steps of a cadence script: periodic laser samples, or mark samples of a
// pen press and its drags (never released).
struct Step {
    // A pen step of n samples is one press and n - 1 drags, while a laser step of n is n ticks.
    enum { laserTicks, penSamples } kind;
    int count;
};

// One script and what it should leave on disk. The file keeps the state of its last write, so its
// sample count tells at which multiple of 300 that write happened.
struct CadenceCase {
    const char* name;
    std::vector<Step> steps;
    // The counted samples of the copy on disk afterwards; none for no write.
    std::optional<int64_t> written;
};

class PersistCadence : public SessionFixture, public ::testing::WithParamInterface<CadenceCase> {};

// Runs the steps in order on one session, so the sample count carries over from the laser to the
// pen and back. Selecting a tool adds a pointer entry but no counted sample, so the changes
// between steps don't shift the cadence.
TEST_P(PersistCadence, APointerSampleOnAMultipleOf300Writes) {
    const CadenceCase& c = GetParam();
    start();
    for (const Step& step : c.steps) {
        if (step.kind == Step::laserTicks) {
            session.select(PresentationTool::laser);
            tick(step.count);
        } else {
            session.select(PresentationTool::pen);
            // The press is itself a sample, hence one drag fewer than the count.
            drawWithoutRelease(step.count - 1);
        }
    }
    const std::optional<AnnotationTimeline> copy = onDisk();
    // An assertion rather than an expectation, so the counts are compared only when both sides
    // have a value.
    ASSERT_EQ(copy.has_value(), c.written.has_value());
    if (copy) {
        EXPECT_EQ(counted(*copy), *c.written);
    }
}

// In MarksCountTowardsIt 150 + 5 + 145 makes 300 and the last sample is a laser one, so it writes.
// In A301AfterMarksDoesNot the pen takes 299 to 300 without a write, and the next laser sample is
// number 301. ThenAt600 goes on from the same start: 299 + 1 + 300 reaches 600 on a laser sample.
const CadenceCase cadenceCases[] = {
    {"Before300", {{Step::laserTicks, 299}}, std::nullopt},
    {"At300", {{Step::laserTicks, 300}}, 300},
    {"After300", {{Step::laserTicks, 301}}, 300},
    {"At600", {{Step::laserTicks, 600}}, 600},
    // Marks count, but only a pointer sample on the multiple writes.
    {"MarksCountTowardsIt",
     {{Step::laserTicks, 150}, {Step::penSamples, 5}, {Step::laserTicks, 145}},
     300},
    {"MarksAloneNeverWrite", {{Step::penSamples, 400}}, std::nullopt},
    {"A301AfterMarksDoesNot",
     {{Step::laserTicks, 299}, {Step::penSamples, 1}, {Step::laserTicks, 1}},
     std::nullopt},
    {"ThenAt600", {{Step::laserTicks, 299}, {Step::penSamples, 1}, {Step::laserTicks, 300}}, 600},
};

// The case's name becomes part of the test's name, so it must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Session, PersistCadence, ::testing::ValuesIn(cadenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRules, AReleaseWritesTheMark) {
    start();
    session.select(PresentationTool::pen);
    // Four points so far, the press and three drags; the move below adds the fifth. Nothing may
    // reach the disk before the release.
    drawWithoutRelease(3);
    EXPECT_FALSE(onDisk());
    session.move({0.5, 0.5});
    session.endMark();
    ASSERT_TRUE(onDisk());
    ASSERT_EQ(onDisk()->marks.size(), 1u);
    EXPECT_EQ(onDisk()->marks[0].points.size(), 5u);
    EXPECT_FALSE(session.activeMark());
}

// Each case fills the session to the sample limit with one tool and then lets a tick react to it.
struct LimitCase {
    const char* name;
    PresentationTool tool;
    // Which tool is selected once the limit is reached, before the next tick.
    PresentationTool whenReached;
    // Whether the limit message is expected; it comes only when the tick has to take a tool away.
    bool message;
};

class SampleLimit : public SessionFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SampleLimit, InputStopsAndTheToolFallsBack) {
    const LimitCase& c = GetParam();
    // No recovery copy: a hundred thousand samples make a large one.
    start(QRectF(0, 0, 640, 480), false);
    session.select(c.tool);
    if (c.tool == PresentationTool::laser) {
        tick(int(PresentationSession::sampleLimit) - 1);
        EXPECT_TRUE(session.message().isEmpty());
        tick();
    } else {
        drawWithoutRelease(int(PresentationSession::sampleLimit) - 1);
        session.endMark();
        ASSERT_EQ(session.sampleCount(), PresentationSession::sampleLimit);
        // Its tick is due.
        EXPECT_TRUE(session.ticking());
        // The next press and drag are refused.
        const size_t marks = session.timeline().marks.size();
        session.begin({0.5, 0.5});
        session.move({0.6, 0.6});
        EXPECT_EQ(session.timeline().marks.size(), marks);
        if (c.whenReached != c.tool) {
            session.select(c.whenReached);
        }
        EXPECT_TRUE(session.message().isEmpty());
        tick();
    }
    EXPECT_EQ(session.sampleCount(), PresentationSession::sampleLimit);
    EXPECT_EQ(session.tool(), PresentationTool::interact);
    EXPECT_EQ(session.message(), c.message ? PresentationSession::limitMessage() : QString());
    EXPECT_FALSE(session.ticking());
    // No more samples either: a laser chosen again is only two tool changes,
    // to it and back.
    const size_t pointers = session.timeline().pointers.size();
    session.select(PresentationTool::laser);
    tick();
    EXPECT_EQ(session.timeline().pointers.size(), pointers + 2);
    EXPECT_EQ(session.tool(), PresentationTool::interact);
}

// The third case reaches the limit with the pen too, but has already gone back to interact when
// the tick comes.
const LimitCase limitCases[] = {
    {"Pen", PresentationTool::pen, PresentationTool::pen, true},
    {"Laser", PresentationTool::laser, PresentationTool::laser, true},
    {"AlreadyInteract", PresentationTool::pen, PresentationTool::interact, false},
};

INSTANTIATE_TEST_SUITE_P(Session, SampleLimit, ::testing::ValuesIn(limitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRules, EverySelectionIsRecordedEvenTheSameTool) {
    start();
    host += 1;
    session.select(PresentationTool::pen);
    host += 1;
    session.select(PresentationTool::pen);
    const std::vector<PointerSample>& pointers = session.timeline().pointers;
    // The first entry is start's own selection of interact. The fixture's host clock begins one
    // second after media zero, so the three selections fall at 1, 2 and 3.
    const std::vector<PointerSample> expected = {{1, std::nullopt, PresentationTool::interact},
                                                 {2, std::nullopt, PresentationTool::pen},
                                                 {3, std::nullopt, PresentationTool::pen}};
    EXPECT_EQ(pointers, expected);
    // Selections are entries in the pointer list, but they don't use up the sample limit.
    EXPECT_EQ(session.sampleCount(), 0);
}

// Left and top edges belong to the rectangle, right and bottom ones do not;
// outside, a sample without a point is still taken and counted.
TEST_F(SessionRules, PointerSamplesAreNormalisedToTheRectangle) {
    struct Case {
        QPointF mouse;
        std::optional<MarkPoint> point;
    };
    // The rectangle spans 100 to 700 across and 100 to 500 down. So (400, 300) gives 300/600 and
    // 200/400, both 0.5, and x = 699 gives 599/600, while x = 700 and y = 500 are already outside.
    const Case cases[] = {
        {{400, 300}, MarkPoint{0.5, 0.5}},
        {{100, 100}, MarkPoint{0, 0}},
        {{699, 100}, MarkPoint{599.0 / 600, 0}},
        {{700, 200}, std::nullopt},
        {{300, 500}, std::nullopt},
        {{99, 200}, std::nullopt},
        {{-50, -50}, std::nullopt},
    };
    start(QRectF(100, 100, 600, 400));
    session.select(PresentationTool::hand);
    for (const Case& c : cases) {
        mouse = c.mouse;
        const int64_t before = session.sampleCount();
        tick();
        const PointerSample& sample = session.timeline().pointers.back();
        EXPECT_EQ(sample.point, c.point) << c.mouse.x() << "," << c.mouse.y();
        EXPECT_EQ(sample.style, PresentationTool::hand);
        EXPECT_DOUBLE_EQ(sample.time, host - hostStart);
        // Counted with or without a point, so a mouse resting outside still moves the session
        // towards its limit.
        EXPECT_EQ(session.sampleCount(), before + 1);
    }
}

TEST_F(SessionRules, NoSamplesWithInteractOrAPen) {
    start();
    for (PresentationTool tool : {PresentationTool::interact, PresentationTool::pen}) {
        session.select(tool);
        // Read after the selection, which adds an entry itself; only entries made by the ticks
        // would show below.
        const size_t pointers = session.timeline().pointers.size();
        tick(5);
        EXPECT_EQ(session.timeline().pointers.size(), pointers);
    }
    EXPECT_EQ(session.sampleCount(), 0);
}

// A tick without anything to sample changes nothing, so the ticker sleeps
// then and the event loop is not woken sixty times a second for nothing.
TEST_F(SessionRules, TheTickerWakesOnlyWhenATickHasWork) {
    start();
    // Each tool with whether it needs ticks. Of these only the laser and the hand sample the
    // pointer, and the drawing tools get their points from the session's move calls instead.
    const std::pair<PresentationTool, bool> tools[] = {
        {PresentationTool::interact, false}, {PresentationTool::laser, true},
        {PresentationTool::pen, false},      {PresentationTool::hand, true},
        {PresentationTool::circle, false},
    };
    for (const auto& [tool, ticking] : tools) {
        session.select(tool);
        EXPECT_EQ(session.ticking(), ticking) << toolName(tool);
    }
    session.select(PresentationTool::laser);
    session.setVisible(false);
    EXPECT_FALSE(session.ticking()) << "hidden";
    session.setVisible(true);
    // Hiding put the tool back to interact, so the laser has to be chosen again before the ticker
    // has work.
    session.select(PresentationTool::laser);
    EXPECT_TRUE(session.ticking());
    EXPECT_EQ(session.tickRate(), 60);
}

// Mark times follow the event timestamps but never go back, across marks.
TEST_F(SessionRules, MarkTimesNeverDecrease) {
    start();
    session.select(PresentationTool::pen);
    // The times asked for are 5, 4 and 6, then none while the fixture's host clock stands at media
    // time 1. Each is raised to the latest time so far, giving 5, 5, 6, 6. The arrow's press at 2
    // is raised to 6 as well, because the floor carries over from the finished pen mark; its drag
    // at 7 passes unchanged.
    session.begin({0.1, 0.1}, hostStart + 5);
    session.move({0.2, 0.1}, hostStart + 4);
    session.move({0.3, 0.1}, hostStart + 6);
    session.move({0.4, 0.1});
    session.endMark();
    session.select(PresentationTool::arrow);
    session.begin({0.5, 0.5}, hostStart + 2);
    session.move({0.6, 0.6}, hostStart + 7);
    const std::vector<AnnotationMark>& marks = session.timeline().marks;
    // Must stop the test on failure, since both marks are indexed below.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].samples, (std::vector<double>{5, 5, 6, 6}));
    EXPECT_EQ(marks[0].began, 5);
    EXPECT_EQ(marks[1].samples, (std::vector<double>{6, 7}));
    EXPECT_EQ(marks[1].began, 6);
    EXPECT_EQ(marks[1].tool, PresentationTool::arrow);
    EXPECT_EQ(session.lastInputTime(), 7);
    // Four pen points and two arrow points; a point whose time was raised counts like the others.
    EXPECT_EQ(session.sampleCount(), 6);
}

TEST_F(SessionRules, OnlyDrawingToolsMakeMarks) {
    start();
    // Goes through the whole tool list and asks draws() for the expectation, so a newly listed
    // tool is covered without touching the test.
    for (PresentationTool tool : allPresentationTools) {
        session.select(tool);
        const size_t before = session.timeline().marks.size();
        session.begin({0.5, 0.5});
        session.move({0.6, 0.6});
        session.endMark();
        EXPECT_EQ(session.timeline().marks.size(), before + (draws(tool) ? 1 : 0))
            << toolName(tool);
        // For the other tools the last mark is an earlier one or there is none, so back() may be
        // read only here.
        if (draws(tool)) {
            EXPECT_EQ(session.timeline().marks.back().tool, tool);
        }
    }
}

// The editing commands, each from a state of one shown and one open mark.
struct EditCase {
    const char* name;
    std::function<void(PresentationSession&)> command;
    // Decides whether the test releases the second mark before running the command.
    bool drawing; // the second mark is still being drawn when it runs
    // The media time at which the mark should be hidden, or nothing if it stays shown; the same
    // holds for the second mark.
    std::optional<double> firstEnded;
    std::optional<double> secondEnded;
    PresentationTool tool;
    // Whether a recovery copy should be on disk once the command has run.
    bool written;
};

class EditingCommands : public SessionFixture, public ::testing::WithParamInterface<EditCase> {};

// Puts the first mark at media time 1, the second at 2 and the command at 3, so an end time of 3
// can only come from the command.
TEST_P(EditingCommands, HideMarksFromNowOn) {
    const EditCase& c = GetParam();
    start();
    session.select(PresentationTool::pen);
    host = hostStart + 1;
    session.begin({0.1, 0.1});
    session.move({0.2, 0.2});
    session.endMark();
    host = hostStart + 2;
    session.begin({0.5, 0.5});
    session.move({0.6, 0.6});
    if (!c.drawing) {
        session.endMark();
        // Both releases have written the copy by now. Without removing it, a command that writes
        // nothing could not be told from one that does.
        QFile::remove(sidecar());
    }
    host = hostStart + 3;
    c.command(session);
    const std::vector<AnnotationMark>& marks = session.timeline().marks;
    // Undo, clear and escape only set an end time, so a recording can still show the marks for the
    // time before it.
    ASSERT_EQ(marks.size(), 2u) << "marks are never removed";
    EXPECT_EQ(marks[0].ended, c.firstEnded);
    EXPECT_EQ(marks[1].ended, c.secondEnded);
    EXPECT_FALSE(session.activeMark());
    EXPECT_EQ(session.tool(), c.tool);
    EXPECT_EQ(onDisk().has_value(), c.written);
    // A release after the command adds nothing.
    session.move({0.9, 0.9});
    session.endMark();
    // Still the press and one drag: the late move and release find no open mark to extend.
    EXPECT_EQ(session.timeline().marks[1].points.size(), 2u);
}

// Undo ends only the second mark and clear ends both, and each keeps the pen. Escape goes back to
// interact either way, but it ends a mark only if one is being drawn, and with nothing being drawn
// it writes no copy.
const EditCase editCases[] = {
    {"UndoHidesTheNewest", [](PresentationSession& s) { s.undo(); }, false, std::nullopt, 3,
     PresentationTool::pen, true},
    {"ClearHidesAll", [](PresentationSession& s) { s.clear(); }, false, 3, 3, PresentationTool::pen,
     true},
    {"EscapeWhileDrawingHidesIt", [](PresentationSession& s) { s.escape(); }, true, std::nullopt, 3,
     PresentationTool::interact, true},
    {"EscapeOtherwiseOnlyInteracts", [](PresentationSession& s) { s.escape(); }, false,
     std::nullopt, std::nullopt, PresentationTool::interact, false},
};

INSTANTIATE_TEST_SUITE_P(Session, EditingCommands, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRules, UndoWithNothingOpenStillWrites) {
    start();
    session.select(PresentationTool::pen);
    drawWithoutRelease(1);
    session.endMark();
    session.undo();
    // Earlier steps have written the copy already; with it gone, a file found at the end must come
    // from the second undo.
    QFile::remove(sidecar());
    // A copy, not a reference, so that a change made by the undo would show in the comparison.
    const AnnotationTimeline before = session.timeline();
    session.undo();
    EXPECT_EQ(session.timeline(), before);
    EXPECT_FALSE(session.activeMark());
    EXPECT_TRUE(onDisk());
}

TEST_F(SessionRules, FinishClosesThePointersAndHandsTheTimelineOver) {
    start();
    session.select(PresentationTool::laser);
    tick(3);
    host += 1;
    // The host clock stands still during finish, so the closing entry must carry exactly this
    // time.
    const double stop = host - hostStart;
    const AnnotationTimeline result = session.finish();
    ASSERT_FALSE(result.pointers.empty());
    EXPECT_EQ(result.pointers.back(),
              (PointerSample{stop, std::nullopt, PresentationTool::interact}));
    // Start's interact, the laser selection, three ticks and the closing interact make six.
    EXPECT_EQ(result.pointers.size(), 6u);
    // The copy on disk includes the closing entry, so it matches what the caller receives.
    EXPECT_EQ(onDisk(), result);
    // Idle again.
    EXPECT_FALSE(session.hasCanvas());
    EXPECT_FALSE(session.toolbar());
    EXPECT_EQ(session.tool(), PresentationTool::interact);
    EXPECT_TRUE(session.timeline().isEmpty());
    EXPECT_FALSE(session.sidecar());
    EXPECT_EQ(session.tickRate(), 0);
}

TEST_F(SessionRules, FinishOnAnEmptyTimelineAddsNothing) {
    // Finish may be called on a session that was never started and gives back an empty timeline.
    EXPECT_TRUE(session.finish().isEmpty());
    start();
    // Drops the entry start recorded for interact. Otherwise the timeline would not be empty and
    // finish would have something to close.
    session.clearTimeline();
    EXPECT_TRUE(session.finish().isEmpty());
    EXPECT_FALSE(onDisk());
}

TEST_F(SessionRules, StartBeginsAfresh) {
    // The folder "gone" does not exist, so the release below fails to write and leaves a message.
    // Together with the mark and its samples that gives the second start something to reset.
    session.start(QRectF(0, 0, 640, 480), folder.path() + "/gone/Annotations.json", true,
                  [](double h) { return h - hostStart; });
    session.select(PresentationTool::pen);
    drawWithoutRelease(4);
    session.endMark();
    ASSERT_FALSE(session.message().isEmpty());
    start();
    EXPECT_TRUE(session.message().isEmpty());
    EXPECT_EQ(session.sampleCount(), 0);
    EXPECT_EQ(session.lastInputTime(), 0);
    EXPECT_FALSE(session.activeMark());
    EXPECT_TRUE(session.timeline().marks.empty());
    // Only start's own selection of interact.
    EXPECT_EQ(session.timeline().pointers.size(), 1u);
    EXPECT_EQ(session.tool(), PresentationTool::interact);
    EXPECT_GE(session.tickRate(), 60);
}

// Close is called with a mark still open. The timeline must compare equal afterwards, so the
// return to interact may not end that mark or add a pointer entry.
TEST_F(SessionRules, CloseKeepsTheTimelineAndResetsTheTool) {
    start();
    session.select(PresentationTool::pen);
    drawWithoutRelease(2);
    const AnnotationTimeline before = session.timeline();
    session.close();
    EXPECT_EQ(session.timeline(), before);
    EXPECT_EQ(session.tool(), PresentationTool::interact);
    EXPECT_FALSE(session.hasCanvas());
    // The path of the recovery copy outlives close, whereas finish forgets it.
    EXPECT_TRUE(session.sidecar());
}

TEST_F(SessionRules, AnEmptyRectangleHidesTheOverlayUntilAUsableOne) {
    start(QRectF(10, 20, 640, 480));
    ASSERT_TRUE(session.canvas()->isVisible());
    // A zero width or a zero height alone makes the rectangle unusable. The canvas is hidden, but
    // geometry() keeps the last usable rectangle.
    for (const QRectF& empty : {QRectF(10, 20, 0, 480), QRectF(10, 20, 640, 0)}) {
        session.updateGeometry(empty);
        EXPECT_FALSE(session.canvas()->isVisible());
        EXPECT_EQ(session.geometry(), QRectF(10, 20, 640, 480));
    }
    session.updateGeometry(QRectF(30, 40, 320, 240));
    EXPECT_TRUE(session.canvas()->isVisible());
    EXPECT_EQ(session.canvas()->geometry(), QRect(30, 40, 320, 240));
    EXPECT_EQ(session.geometry(), QRectF(30, 40, 320, 240));
}

TEST_F(SessionRules, AnEmptyRectangleAtTheStartShowsNoOverlay) {
    // There is no earlier usable rectangle to keep here, so the geometry stays empty. The toolbar
    // does not depend on it and is shown.
    start(QRectF(0, 0, 0, 0));
    EXPECT_FALSE(session.canvas()->isVisible());
    EXPECT_TRUE(session.toolbar()->isVisible());
    EXPECT_EQ(session.geometry(), QRectF());
}

TEST_F(SessionRules, HidingClearsAndPausesTheSession) {
    start();
    session.select(PresentationTool::pen);
    drawWithoutRelease(2);
    session.endMark();
    session.select(PresentationTool::laser);
    // Moves the clock on, so the mark's end time can be told from its drawing times.
    host += 1;
    session.setVisible(false);
    EXPECT_FALSE(session.enabled());
    EXPECT_EQ(session.tool(), PresentationTool::interact);
    EXPECT_EQ(session.timeline().marks[0].ended, host - hostStart);
    EXPECT_FALSE(session.canvas()->isVisible());
    EXPECT_FALSE(session.toolbar()->isVisible());
    // The ticker runs on but samples nothing.
    session.select(PresentationTool::laser);
    // Read after choosing the laser while hidden, so the ticks must leave this number unchanged.
    const size_t pointers = session.timeline().pointers.size();
    tick(3);
    EXPECT_EQ(session.timeline().pointers.size(), pointers);

    session.setVisible(true);
    EXPECT_TRUE(session.enabled());
    EXPECT_TRUE(session.canvas()->isVisible());
    EXPECT_TRUE(session.toolbar()->isVisible());
    tick();
    // The laser chosen while hidden is still in effect once shown, so a single tick adds one
    // entry; showing the windows adds none itself.
    EXPECT_EQ(session.timeline().pointers.size(), pointers + 1);
}

// Before start there is no canvas or toolbar to hide, and the session has to stay enabled for the
// start to come.
TEST_F(SessionRules, WithoutWindowsVisibilityChangesNothing) {
    session.setVisible(false);
    EXPECT_TRUE(session.enabled());
}

TEST_F(SessionRules, AFailedWriteIsOnlyAMessage) {
    session.start(QRectF(0, 0, 640, 480), folder.path() + "/gone/Annotations.json", true,
                  [](double h) { return h - hostStart; });
    session.select(PresentationTool::pen);
    drawWithoutRelease(2);
    session.endMark();
    EXPECT_TRUE(session.message().startsWith(PresentationSession::persistFailurePrefix()))
        << session.message().toStdString();
    EXPECT_GT(session.message().size(), PresentationSession::persistFailurePrefix().size());
    EXPECT_EQ(session.timeline().marks.size(), 1u);
    // A later write that works leaves the message, as nothing clears it.
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/gone"));
    session.undo();
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/gone/Annotations.json"));
    EXPECT_TRUE(session.message().startsWith(PresentationSession::persistFailurePrefix()));
}

TEST_F(SessionRules, TheStopButtonAsksTheRecorderLater) {
    start();
    int asked = 0;
    session.onStop = [&] { ++asked; };
    session.stop();
    // stop() only queues the request. The callback runs once events are processed, so it never
    // runs inside the call to stop() itself.
    EXPECT_EQ(asked, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
}

// Quillet's own windows and the tray icon are left out of the overlay, so
// that their presses are theirs; the region follows them.
class LeavingOutShell : public InertDesktopShell {
public:
    void leaveOut(QWindow&, const QRegion& area) override { leftOut = area; }
    std::optional<QRegion> leftOut;
};

TEST_F(SessionRules, OurOwnWindowsAndTheTrayIconAreLeftOutOfTheOverlay) {
    LeavingOutShell shell;
    session.setDesktopShell(&shell);
    session.setControlAreas([] { return std::vector<QRect>{QRect(600, 460, 20, 20)}; });
    QWindow indicator;
    indicator.setGeometry(200, 0, 204, 28);
    indicator.show();
    start(QRectF(0, 0, 640, 480));
    // While a tool draws, only our controls are left out.
    session.select(PresentationTool::pen);
    const auto settles = [&](const std::function<bool(const QRegion&)>& holds) {
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::processEvents();
            if (shell.leftOut && holds(*shell.leftOut)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(settles([](const QRegion& r) {
        return r.contains(QRect(200, 0, 204, 28)) && r.contains(QRect(600, 460, 20, 20)) &&
               !r.contains(QPoint(320, 240));
    }));
    indicator.setGeometry(400, 100, 204, 28);
    EXPECT_TRUE(settles([](const QRegion& r) {
        return r.contains(QRect(400, 100, 204, 28)) && !r.contains(QPoint(210, 10));
    })) << "the region follows a window that moved";
    indicator.hide();
    EXPECT_TRUE(settles([](const QRegion& r) { return !r.contains(QPoint(410, 110)); }))
        << "a hidden window is drawn over again";
}

// While interacting the overlay keeps only the marks shown, so that a
// compositor that forgets its input region (mutter on Xwayland) still lets
// clicks elsewhere through; a mark taken back is left out again.
TEST_F(SessionRules, WhileInteractingOnlyTheMarksAreKept) {
    LeavingOutShell shell;
    session.setDesktopShell(&shell);
    start(QRectF(0, 0, 640, 480));
    session.select(PresentationTool::pen);
    session.begin({0.5, 0.5});
    session.move({0.5, 0.6});
    session.endMark();
    session.select(PresentationTool::interact);
    QCoreApplication::processEvents();
    ASSERT_TRUE(shell.leftOut);
    EXPECT_FALSE(shell.leftOut->contains(QPoint(320, 260))) << "the mark is left out";
    EXPECT_TRUE(shell.leftOut->contains(QPoint(50, 50)));
    EXPECT_TRUE(shell.leftOut->contains(QPoint(320, 400)));
    session.undo();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.leftOut->contains(QPoint(320, 260))) << "an undone mark is kept";
    session.select(PresentationTool::pen);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell.leftOut->contains(QPoint(50, 50))) << "drawing needs the whole overlay";
}

} // namespace
} // namespace quillet::test
