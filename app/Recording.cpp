#include "Recording.h"

#include "FolderWatch.h"
#include "capture/CameraClipOutput.h"
#include "capture/CaptureStream.h"
#include "capture/StreamMovieWriter.h"

namespace quillet {

Recording::Recording() = default;

Recording::~Recording() {
    stream.reset();
    movieWriter.reset();
}

std::optional<double> Recording::mediaTime(double hostTime) const {
    if (!annotationClock) {
        return std::nullopt;
    }
    return annotationClock->mediaTime(hostTime);
}

} // namespace quillet
