#pragma once

#include "capture/FinishedMovie.h"
#include "platform/ffmpeg/FFmpegMovieFinishing.h"

namespace quillet {

// FFmpeg's finished movies and previews, with the sound played through the
// PulseAudio protocol. Safe on any thread.
class LinuxMovieFinishing final : public MovieFinishing {
public:
    std::unique_ptr<FinishedMovie> openMovie(const QString& path) override {
        return m_ffmpeg.openMovie(path);
    }
    std::unique_ptr<MoviePreview> openPreview(const QString& path) override {
        return m_ffmpeg.openPreview(path);
    }
    std::unique_ptr<MovieSound> openSound(const QString& path) override;

private:
    ffmpeg::FFmpegMovieFinishing m_ffmpeg;
};

} // namespace quillet
