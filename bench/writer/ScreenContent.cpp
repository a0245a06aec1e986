/*
 * Draws reproducible test pictures and reads their numbers back. The constructor paints one tall
 * page, and render copies a window of it at an offset derived from the frame number, then draws a
 * moving rectangle and the number itself on top. frameNumberOf reverses that last step on a
 * decoded picture. Both sides share the block constants below, so a change to them makes existing
 * recordings unreadable.
 */
#include "ScreenContent.h"

#include <QFont>
#include <QPainter>
#include <cstring>
#include <random>

namespace quillet::bench {

namespace {

constexpr int kScrollPerFrame = 6;
// 24 blocks of 40 pixels take up 960 pixels of width, the narrowest picture that can carry a
// complete number.
constexpr int kBits = 24;
constexpr int kBlock = 40;
constexpr int kStrip = 32;

const char* const kWords[] = {"recording", "screen", "frame",  "audio",   "track",     "writer",
                              "encoder",   "the",    "of",     "and",     "timestamp", "muxer",
                              "fragment",  "player", "window", "display", "capture",   "quick"};

} // namespace

ScreenContent::ScreenContent(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_page(width, height * 3, QImage::Format_ARGB32) {
    m_page.fill(Qt::white);
    QPainter p(&m_page);
    // The fixed seed makes each run draw the same page. Adding, removing or reordering calls to
    // random() changes the page, and recordings made before no longer match their reference.
    std::mt19937 random(11);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    p.setFont(font);
    const int column = width * 2 / 3;
    for (int y = 24; y < m_page.height(); y += 26) {
        QString line;
        int words = 5 + static_cast<int>(random() % 12);
        for (int i = 0; i < words; ++i) {
            line += QString::fromLatin1(kWords[random() % std::size(kWords)]) + ' ';
        }
        p.setPen(random() % 7 == 0 ? QColor(30, 80, 200) : Qt::black);
        p.drawText(40, y, line);
    }
    // Painted after the text so that it covers lines running past the column's left edge.
    p.fillRect(column, 0, width - column, m_page.height(), QColor(40, 60, 90));
    p.setPen(QColor(220, 220, 230));
    font.setPixelSize(13);
    p.setFont(font);
    for (int y = 20; y < m_page.height(); y += 18) {
        p.drawText(column + 16, y,
                   QStringLiteral("%1  item %2  %3 KiB")
                       .arg(kWords[random() % std::size(kWords)])
                       .arg(y)
                       .arg(random() % 9000));
    }
}

void ScreenContent::render(int64_t n, uint8_t* bgra, int stride, bool still) const {
    const int64_t shown = still ? 0 : n;
    // The page is three screens high, so the offset stays below two screens and the copied rows
    // stay inside it. At height 1080 the scroll wraps after 2160 / 6 = 360 frames.
    const int maxOffset = m_page.height() - m_height;
    const int offset = static_cast<int>((shown * kScrollPerFrame) % maxOffset);
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(bgra + static_cast<ptrdiff_t>(y) * stride, m_page.constScanLine(offset + y),
                    static_cast<size_t>(m_width) * 4);
    }
    // A window dragged around.
    const int wx = static_cast<int>((shown * 9) % (m_width - 500));
    // The moduli keep the 480x360 window inside the picture: wx stays below width - 500 and wy
    // below height - 400. This needs a width above 500 and a height above 600.
    const int wy = 200 + static_cast<int>((shown * 4) % (m_height - 600));
    for (int y = wy; y < wy + 360; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bgra + static_cast<ptrdiff_t>(y) * stride);
        for (int x = wx; x < wx + 480; ++x) {
            bool title = y < wy + 28;
            uint32_t shade = static_cast<uint32_t>(((x - wx) * 255) / 480);
            row[x] = title ? 0xff303848u : (0xff000000u | (shade << 16) | (0x90u << 8) | 0xd0u);
        }
    }
    // The frame number: white and black blocks on the top strip.
    for (int bit = 0; bit < kBits; ++bit) {
        // Bit 0 is the leftmost block, so frame 5 has blocks 0 and 2 white. Drawn last, so neither
        // page nor window can cover the blocks, and with still they read 0.
        bool on = (shown >> bit) & 1;
        for (int y = 0; y < kStrip; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bgra + static_cast<ptrdiff_t>(y) * stride);
            for (int x = bit * kBlock; x < (bit + 1) * kBlock && x < m_width; ++x) {
                row[x] = on ? 0xffffffffu : 0xff000000u;
            }
        }
    }
}

QImage ScreenContent::frame(int64_t n, bool still) const {
    QImage image(m_width, m_height, QImage::Format_ARGB32);
    render(n, image.bits(), static_cast<int>(image.bytesPerLine()), still);
    return image;
}

int64_t ScreenContent::frameNumberOf(const uint8_t* bgra, int stride, int width) {
    // Too narrow for all the blocks; sampling would run past the end of the row.
    if (width < kBits * kBlock) {
        return -1;
    }
    int64_t n = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // The green channel at the centre of the block.
        const uint8_t* p =
            bgra + static_cast<ptrdiff_t>(kStrip / 2) * stride + (bit * kBlock + kBlock / 2) * 4;
        // Sampling mid-block against a middle threshold tolerates blurred edges and levels shifted
        // by lossy encoding.
        if (p[1] > 128) {
            n |= int64_t(1) << bit;
        }
    }
    return n;
}

} // namespace quillet::bench
