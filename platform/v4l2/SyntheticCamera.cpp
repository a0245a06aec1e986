/*
 * Describes a generated test camera: parses its mode text, turns the mode into a device id and
 * back, and writes the filter graph that paints the frame number into the pictures as a row of
 * cells. syntheticCounterCell alone holds the cells' geometry, so the graph that draws them and
 * readSyntheticCounter, which samples them, stay in step. Change the layout there and both follow.
 */
#include "SyntheticCamera.h"

#include <QRegularExpression>

namespace quillet::v4l2 {

namespace {
QString idPrefix() {
    return QStringLiteral("synthetic:");
}
} // namespace

// Takes width, height and rate as plain digits with optional blanks around the whole. A number too
// large for an int converts to 0 and so fails the range check. Only the width has to be even,
// since 4:2:2 shares colour between horizontal neighbours.
std::optional<SyntheticCameraMode> parseSyntheticCamera(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d+)x(\d+)@(\d+)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    SyntheticCameraMode mode{QSize(match.captured(1).toInt(), match.captured(2).toInt()),
                             match.captured(3).toInt()};
    // Even sizes for YUYV, and room for the counter cells.
    if (mode.size.width() < 64 || mode.size.height() < 32 || mode.size.width() > 4096 ||
        mode.size.height() > 4096 || mode.size.width() % 2 != 0 || mode.rate < 1 ||
        mode.rate > 120) {
        return std::nullopt;
    }
    return mode;
}

std::optional<SyntheticCameraMode> syntheticCameraFromEnvironment() {
    if (!qEnvironmentVariableIsSet(syntheticCameraVariable)) {
        return std::nullopt;
    }
    return parseSyntheticCamera(qEnvironmentVariable(syntheticCameraVariable));
}

// The part after the prefix must stay readable by parseSyntheticCamera, since syntheticCameraOf
// recovers the mode from it: 1280x720 at 30 becomes "synthetic:1280x720@30".
CaptureDevice syntheticCameraDevice(const SyntheticCameraMode& mode) {
    return {idPrefix() + QStringLiteral("%1x%2@%3")
                             .arg(mode.size.width())
                             .arg(mode.size.height())
                             .arg(mode.rate),
            QStringLiteral("Synthetic camera")};
}

std::optional<SyntheticCameraMode> syntheticCameraOf(const QString& uniqueID) {
    if (!uniqueID.startsWith(idPrefix())) {
        return std::nullopt;
    }
    return parseSyntheticCamera(uniqueID.mid(idPrefix().size()));
}

// Integer division throughout. At 1280x720 the row starts at x 128, a cell is 1280 * 8 / 10 / 16 =
// 64 wide, and top and height are 28 and 50, so bit 3 begins at 128 + 3 * 64 = 320.
QRect syntheticCounterCell(QSize frame, int bit) {
    const int left = frame.width() / 10;
    const int cell = frame.width() * 8 / 10 / syntheticCounterBits;
    const int top = frame.height() * 4 / 100;
    const int height = std::max(8, frame.height() * 7 / 100);
    return QRect(left + bit * cell, top, cell, height);
}

std::string syntheticCameraGraph(const SyntheticCameraMode& mode) {
    const QSize size = mode.size;
    const QRect first = syntheticCounterCell(size, 0);
    const QRect last = syntheticCounterCell(size, syntheticCounterBits - 1);
    const int margin = first.height() / 2;
    // Drawn in planar 4:2:2, whose packing into YUYV costs little.
    QString graph = QStringLiteral("testsrc2=size=%1x%2:rate=%3,realtime,format=yuv422p")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(mode.rate);
    // The black band goes in before the white cells, which are painted over it. QRect::right() is
    // the last column inside, hence the + 1: at 1280x720, 1151 - 128 + 1 = 1024, plus a margin of
    // 25 on either side.
    graph += QStringLiteral(",drawbox=x=%1:y=%2:w=%3:h=%4:color=black:t=fill")
                 .arg(first.left() - margin)
                 .arg(first.top() - margin)
                 .arg(last.right() - first.left() + 1 + 2 * margin)
                 .arg(first.height() + 2 * margin);
    for (int bit = 0; bit < syntheticCounterBits; ++bit) {
        const QRect cell = syntheticCounterCell(size, bit);
        // A slim gap between cells keeps neighbours apart after scaling.
        const int gap = std::max(1, cell.width() / 8);
        // n is the filter's frame number, and a cell turns white only while its bit is set: frame
        // 5 lights bits 0 and 2, while bit 1 stays black because floor(5/2) is even.
        graph += QStringLiteral(",drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill"
                                ":enable='mod(floor(n/%5),2)'")
                     .arg(cell.left() + gap)
                     .arg(cell.top())
                     .arg(cell.width() - 2 * gap)
                     .arg(cell.height())
                     .arg(1 << bit);
    }
    graph += QStringLiteral(",format=yuyv422");
    return graph.toStdString();
}

// Samples one point in the middle of each cell, away from edges that scaling blurs. The count
// wraps to 0 after 65535, as there are 16 bits.
int readSyntheticCounter(QSize frame, const std::function<int(int x, int y)>& brightness) {
    int value = 0;
    for (int bit = 0; bit < syntheticCounterBits; ++bit) {
        const QPoint centre = syntheticCounterCell(frame, bit).center();
        if (brightness(centre.x(), centre.y()) >= 128) {
            value |= 1 << bit;
        }
    }
    return value;
}

} // namespace quillet::v4l2
