#include "CameraCompositor.h"

#include "CameraBubble.h"
#include "annotations/AnnotationRenderer.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

namespace quillet {

namespace {

constexpr size_t kMaxCanvases = 32;

// Source and target share coordinates, so both buffers must contain `r`. QRect's bottom() is the
// last row inside the rectangle, hence the inclusive loop.
void copyRect(const PixelBuffer& from, PixelBuffer& to, const QRect& r) {
    const size_t bytes = size_t(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(to.row(y) + size_t(r.left()) * 4, from.row(y) + size_t(r.left()) * 4, bytes);
    }
}

void copyAll(const PixelBuffer& from, PixelBuffer& to) {
    // With equal strides the rows, padding included, lie alike in memory and go over in one block.
    // This relies on both buffers having the same height, which `render` checks before calling.
    if (from.stride() == to.stride()) {
        std::memcpy(to.data(), from.data(), size_t(from.stride()) * size_t(from.height()));
        return;
    }
    copyRect(from, to, QRect(0, 0, to.width(), to.height()));
}

// The image wraps the buffer's own memory without copying: painting on it changes the buffer,
// which must outlive it.
QImage imageOf(PixelBuffer& buffer) {
    return QImage(buffer.data(), buffer.width(), buffer.height(), buffer.stride(),
                  QImage::Format_ARGB32_Premultiplied);
}

// A screen frame of another size than the movie is scaled to fill it.
void drawScaled(const PixelBuffer& screen, PixelBuffer& to) {
    const QImage source(screen.data(), screen.width(), screen.height(), screen.stride(),
                        QImage::Format_RGB32);
    QImage target = imageOf(to);
    QPainter painter(&target);
    // Replaces whatever a reused buffer still holds instead of blending with it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(0, 0, to.width(), to.height()), source);
}

} // namespace

CameraCompositor::CameraCompositor()
    : m_queue("quillet.camera-compositor") {}

CameraCompositor::~CameraCompositor() = default;

Error CameraCompositor::frameUnavailable() {
    return Error(
        QStringLiteral("CameraComposition"), 1,
        QCoreApplication::translate("CameraCompositor",
                                    "A screen or camera frame was unavailable during export."));
}

Error CameraCompositor::cameraFrameMissing() {
    return Error(QStringLiteral("CameraComposition"), 5, QString());
}

void CameraCompositor::startRequest(std::shared_ptr<VideoCompositionRequest> request) {
    m_queue.post([this, request = std::move(request)] {
        try {
            render(*request);
        } catch (...) {
            // Out of memory, most likely; the frame cannot be had.
            request->finish(frameUnavailable());
        }
    });
}

// Finds the record of what `buffer` holds, or starts a blank one that forces a full repaint.
// Records hold weak pointers, so they do not keep buffers alive, and an expired record cannot
// match a new buffer at the same address. `buffer` must not be null, since an expired record locks
// to null and would match it. The result points into the vector and is good only until the next
// call.
CameraCompositor::Canvas* CameraCompositor::canvasFor(const std::shared_ptr<PixelBuffer>& buffer) {
    Canvas* spare = nullptr;
    for (Canvas& canvas : m_canvases) {
        auto known = canvas.buffer.lock();
        if (known == buffer) {
            return &canvas;
        }
        if (!known && !spare) {
            spare = &canvas;
        }
    }
    if (!spare) {
        // Forgetting a buffer that is still in use costs one full repaint when it returns, nothing
        // more.
        if (m_canvases.size() >= kMaxCanvases) {
            m_canvases.erase(m_canvases.begin());
        }
        spare = &m_canvases.emplace_back();
    }
    *spare = Canvas{buffer, nullptr, QRegion()};
    return spare;
}

void CameraCompositor::render(VideoCompositionRequest& request) {
    auto instruction = std::dynamic_pointer_cast<const CameraInstruction>(request.instruction());
    if (!instruction) {
        request.finish(frameUnavailable());
        return;
    }
    std::shared_ptr<const PixelBuffer> screen = request.sourceFrame(instruction->screenID);
    if (!screen) {
        request.finish(frameUnavailable());
        return;
    }
    std::shared_ptr<PixelBuffer> buffer = request.newPixelBuffer();
    if (!buffer) {
        request.finish(frameUnavailable());
        return;
    }
    const MediaTime time = request.compositionTime();
    const double seconds = time.seconds();
    const QSize size(buffer->width(), buffer->height());

    std::shared_ptr<const PixelBuffer> camera;
    QRectF bubble;
    if (instruction->cameraID) {
        for (const MediaTimeRange& range : instruction->cameraRanges) {
            if (!range.contains(time)) {
                continue;
            }
            camera = request.sourceFrame(*instruction->cameraID);
            if (!camera) {
                request.finish(cameraFrameMissing());
                return;
            }
            bubble = CameraBubble::pixelRect(CameraBubble::rectAt(instruction->placements, seconds),
                                             size);
            break;
        }
    }
    std::optional<DrawingMoment> drawing;
    if (!instruction->annotations.isEmpty()) {
        drawing = DrawingMoment::at(instruction->annotations, seconds, size);
    }

    // Frames are compared by identity, not by pixels. `m_previous` keeps the old frame alive, so a
    // different frame cannot turn up at its address.
    const bool sameScreen = m_previous && m_previous->screen == screen;
    if (sameScreen && m_previous->camera == camera && m_previous->bubble == bubble &&
        m_previous->drawing == drawing) {
        request.finish(ComposedFrame{m_previous->output, QRegion()});
        return;
    }
    if (!sameScreen) {
        // Buffers painted over an earlier screen frame must be painted anew.
        for (Canvas& canvas : m_canvases) {
            // This also releases the old screen frame, which the canvases would otherwise keep in
            // memory.
            canvas.screen.reset();
        }
    }

    QRegion painted;
    const QRect bubbleBounds = camera ? CameraBubble::bounds(bubble, size) : QRect();
    painted += bubbleBounds;
    const bool drawings = drawing && !drawing->isEmpty();
    if (drawings) {
        painted += drawing->bounds();
    }

    const bool fits = screen->width() == size.width() && screen->height() == size.height();
    Canvas* canvas = canvasFor(buffer);
    // The buffer already shows this screen frame, so only the areas painted over it last time are
    // restored. For the default bubble at 1920 by 1080 that is 462 by 260 pixels, about 6% of the
    // frame.
    if (fits && canvas->screen == screen) {
        for (const QRect& r : canvas->painted) {
            copyRect(*screen, *buffer, r);
        }
    } else if (fits) {
        copyAll(*screen, *buffer);
    } else {
        drawScaled(*screen, *buffer);
    }
    if (camera) {
        CameraBubble::paint(*buffer, *camera, bubble);
    }
    if (drawings) {
        // Drawn straight onto the frame: the same pixels as laying the
        // renderer's image over it, without a frame-sized layer.
        QImage image = imageOf(*buffer);
        QPainter painter(&image);
        // Nothing lies outside these bounds; the renderer then works on
        // their pixels only.
        painter.setClipRect(drawing->bounds());
        AnnotationRenderer::draw(instruction->annotations, seconds, QSizeF(size), painter);
    }
    // A scaled frame is recorded as no screen at all, because `copyRect` could not restore parts
    // of it from a source of another size.
    canvas->screen = fits ? screen : nullptr;
    canvas->painted = painted;

    // Left unset, this gives no account of the changes, whereas an empty region states that there
    // were none.
    std::optional<QRegion> changed;
    if (sameScreen && fits) {
        // Whatever did not change paints the same pixels as before, over the
        // same screen, wherever it lies.
        QRegion region;
        // Both places count: where the bubble was, the screen shows again, and where it is now,
        // new pixels appear.
        if (m_previous->camera != camera || m_previous->bubble != bubble) {
            region += m_previous->bubbleBounds;
            region += bubbleBounds;
        }
        const DrawingMoment none;
        const DrawingMoment& was = m_previous->drawing ? *m_previous->drawing : none;
        const DrawingMoment& now = drawing ? *drawing : none;
        // Marks and pointer are compared apart, so a pointer moving over unchanged marks adds only
        // its own old and new bounds.
        if (!was.sameMarks(now)) {
            region += was.marksBounds();
            region += now.marksBounds();
        }
        if (!was.samePointer(now)) {
            region += was.pointerBounds();
            region += now.pointerBounds();
        }
        changed = region;
    }
    // `was` may refer into `m_previous`, so this must follow the comparison above. It must also
    // precede the answer, which moves `buffer` away.
    m_previous = Previous{screen, camera, bubble, drawing, buffer, painted, bubbleBounds};
    request.finish(ComposedFrame{std::move(buffer), std::move(changed)});
}

} // namespace quillet
