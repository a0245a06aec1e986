#pragma once

#include <QImage>
#include <cstdint>

namespace quillet::bench {

// A deterministic stand-in for a busy screen: a page of text scrolling by a
// few pixels per frame, a window moving across it, and the frame number as
// blocks along the top edge so a recording's frame can be matched to the
// frame that was shown. Frame n is always the same picture.
class ScreenContent {
public:
    ScreenContent(int width, int height);

    // The picture of frame n (BGRA in memory, Format_ARGB32). With `still`
    // every frame shows frame 0.
    QImage frame(int64_t n, bool still = false) const;
    void render(int64_t n, uint8_t* bgra, int stride, bool still = false) const;

    // The frame number the top blocks of a decoded BGRA picture show, or -1.
    static int64_t frameNumberOf(const uint8_t* bgra, int stride, int width);

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    QImage m_page;
};

} // namespace quillet::bench
