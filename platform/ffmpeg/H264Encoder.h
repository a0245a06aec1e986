#pragma once

#include "FFmpegHandles.h"
#include "FFmpegWriterOptions.h"
#include "capture/MovieFileWriter.h"

namespace quillet::ffmpeg {

// libx264 opened as every movie of Quillet encodes its picture: BT.709 studio
// range 4:2:0 of width x height (even), High profile, no B-frames, the
// settings' bit rate and key frame interval, a 1/90000 time base, the header
// global (for MPEG-4). With a level (level_idc, 31 for 3.1) when one is
// given instead of x264's own choice. Throws Error when it cannot be opened.
CodecContextPtr openH264Encoder(int width, int height, const VideoSettings& settings,
                                const FFmpegWriterOptions& options, int threads, int level = 0);

// The number of x264 threads for `requested` (0: from the cores the process
// may use, at most `most`).
int h264Threads(int requested, int most);

// The processor cores this process may run on.
int usableCores();

} // namespace quillet::ffmpeg
