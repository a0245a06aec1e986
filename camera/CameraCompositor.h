#pragma once

#include "CameraInstruction.h"
#include "DrawingMoment.h"
#include "base/Error.h"
#include "base/SerialQueue.h"
#include "capture/VideoComposition.h"

#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// Makes each frame of a window recording's finished movie: the screen frame,
// the camera in its round-cornered bubble while a clip runs, and the
// drawings of that moment over both.
//
// Requests are rendered one at a time, in the order they came, on the
// compositor's own queue, and each is answered there exactly once. The
// compositor remembers what it painted into each buffer it was given, so a
// reused buffer over the same screen frame only has the bubble's and the
// drawings' areas painted again, and it tells the export what changed since
// its previous frame: the bubble's place when the camera moved on, the marks'
// when a mark grew or went, the pointer's when it moved or faded; nothing,
// when the frame repeats.
class CameraCompositor final : public VideoCompositor {
public:
    CameraCompositor();
    ~CameraCompositor() override;

    void startRequest(std::shared_ptr<VideoCompositionRequest> request) override;

    // Code 1: the instruction, the screen frame or an output buffer was
    // missing.
    static Error frameUnavailable();
    // Code 5: a camera range without a camera frame.
    static Error cameraFrameMissing();

private:
    // What a buffer holds: the screen frame with these areas painted over.
    struct Canvas {
        std::weak_ptr<PixelBuffer> buffer;
        std::shared_ptr<const PixelBuffer> screen;
        QRegion painted;
    };
    // The frame answered last.
    struct Previous {
        std::shared_ptr<const PixelBuffer> screen;
        std::shared_ptr<const PixelBuffer> camera;
        QRectF bubble;
        std::optional<DrawingMoment> drawing;
        std::shared_ptr<const PixelBuffer> output;
        QRegion painted;
        QRect bubbleBounds;
    };

    void render(VideoCompositionRequest& request);
    Canvas* canvasFor(const std::shared_ptr<PixelBuffer>& buffer);

    std::vector<Canvas> m_canvases;
    std::optional<Previous> m_previous;
    // Last, so that it stops (and finishes its jobs) before the state goes.
    SerialQueue m_queue;
};

} // namespace quillet
