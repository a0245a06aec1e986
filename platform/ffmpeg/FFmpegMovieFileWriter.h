#pragma once

#include "FFmpegWriterOptions.h"
#include "capture/MovieFileWriter.h"

#include <QString>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillet::ffmpeg {

class WriterShared;
class EncoderInput;
class VideoEncoderInput;
class AudioEncoderInput;
class AudioTrackEncoder;
class AudioMix;

// The movie file writer on libavformat and libavcodec: one H.264 input and
// any number of AAC inputs, each with its own encoder thread.
//
// While recording, the file is a fragmented MPEG-4 that is whole on disk
// every half second. With two or more audio inputs it also carries a track
// that mixes them all, the default one, so that players which play a single
// sound track play everything. Finishing rewrites it as an ordinary MPEG-4
// with the index in front, keeping only the audio tracks that got sound: the
// mix (default) and the separate inputs when more than one did, otherwise the
// one input alone.
class FFmpegMovieFileWriter final : public MovieFileWriter {
public:
    // Creates the file; throws Error.
    FFmpegMovieFileWriter(const QString& path, FFmpegWriterOptions options = {});
    ~FFmpegMovieFileWriter() override;

    std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings& settings) override;
    std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& settings) override;
    bool canAddInput(const MovieWriterInput& input) const override;
    void addInput(std::shared_ptr<MovieWriterInput> input) override;

    bool startWriting() override;
    void startSession(MediaTime sourceTime) override;
    void endSession(MediaTime sourceTime) override;
    void finishWriting(std::function<void()> completion) override;
    void cancelWriting() override;
    void holdClock(bool held) override;

    MovieWriterStatus status() const override;
    std::optional<Error> error() const override;

private:
    void openTracks();
    void finishInThread(const std::function<void()>& completion);
    void stopInputs(bool cancel);
    void discardIfEmpty();
    bool hasVideoFrames() const;

    QString m_path;
    FFmpegWriterOptions m_options;
    std::shared_ptr<WriterShared> m_shared;
    std::shared_ptr<VideoEncoderInput> m_video;
    std::vector<std::shared_ptr<AudioEncoderInput>> m_audio;
    std::unique_ptr<AudioTrackEncoder> m_mixTrack;
    std::unique_ptr<AudioMix> m_mix;
    int m_mixStream = -1;
    std::mutex m_mutex;
    bool m_finishing = false;
    std::thread m_finisher;
};

} // namespace quillet::ffmpeg
