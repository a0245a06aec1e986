#pragma once

#include "annotations/AnnotationDocument.h"
#include "presentation/PresentationSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace quillet::test {

// A session on a scripted clock and a scripted mouse: host time stands
// still until a test moves it, so the ticker never fires by itself and every
// tick is the test's own call. Media time is host time less 100 s.
class SessionFixture : public ::testing::Test {
protected:
    static constexpr double hostStart = 100;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        session.setHostTimeSource([this] { return host; });
        session.setPointerSource([this] { return mouse; });
    }

    void start(QRectF rect = QRectF(0, 0, 640, 480), bool withSidecar = true) {
        session.start(rect, withSidecar ? sidecar() : QString(), true,
                      [](double h) { return std::max(0.0, h - hostStart); });
    }

    QString sidecar() const { return folder.path() + "/Annotations.json"; }

    // The recovery copy as last written, or nothing before the first write.
    std::optional<AnnotationTimeline> onDisk() const {
        QFile file(sidecar());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return AnnotationDocument::decode(file.readAll());
    }

    // Samples the written copy counts, the way the session counts them (the
    // mouse stays inside, so every periodic sample has a point).
    static int64_t counted(const AnnotationTimeline& timeline) {
        int64_t n = 0;
        for (const AnnotationMark& mark : timeline.marks) {
            n += int64_t(mark.points.size());
        }
        for (const PointerSample& sample : timeline.pointers) {
            n += sample.point ? 1 : 0;
        }
        return n;
    }

    // One tick a sixtieth of a second on.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            host += 1.0 / 60;
            session.tick();
        }
    }

    // A press and `drags` drag points of the current tool, without release.
    void drawWithoutRelease(int drags, MarkPoint from = {0.1, 0.1}) {
        host += 0.01;
        session.begin(from);
        for (int i = 1; i <= drags; ++i) {
            host += 0.001;
            session.move({from.x + 0.0001 * i, from.y});
        }
    }

    QTemporaryDir folder;
    PresentationSession session;
    double host = hostStart + 1;
    QPointF mouse{320, 240};
};

} // namespace quillet::test
