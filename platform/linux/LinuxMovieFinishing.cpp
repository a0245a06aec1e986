#include "LinuxMovieFinishing.h"

#include "platform/ffmpeg/MovieSoundDecoder.h"
#include "platform/pulse/PulsePlayback.h"

#include <QFile>
#include <cstdio>
#include <thread>

namespace quillet {

namespace {

// Decodes and plays on a thread of its own, one per play; stop() and the
// destructor join it. Made and used on the main thread.
class LinuxMovieSound final : public MovieSound {
public:
    explicit LinuxMovieSound(QString path)
        : m_path(std::move(path)) {}
    ~LinuxMovieSound() override { stop(); }

    void play(MediaTime from) override {
        stop();
        m_player = std::jthread([path = m_path, from](std::stop_token stop) {
            try {
                ffmpeg::MovieSoundDecoder decoder(path);
                decoder.seek(from);
                pulse::PulsePlayback playback;
                std::vector<int16_t> samples;
                while (!stop.stop_requested()) {
                    samples.clear();
                    if (!decoder.next(samples)) {
                        playback.drain();
                        break;
                    }
                    playback.write(samples.data(), samples.size());
                }
            } catch (const std::exception&) {
                // The picture plays on without its sound; nothing is lost.
                std::fprintf(stderr, "quillet: the recording's sound could not be played\n");
            }
        });
    }

    void stop() override {
        if (m_player.joinable()) {
            m_player.request_stop();
            m_player.join();
        }
    }

private:
    QString m_path;
    std::jthread m_player;
};

} // namespace

std::unique_ptr<MovieSound> LinuxMovieFinishing::openSound(const QString& path) {
    return std::make_unique<LinuxMovieSound>(path);
}

} // namespace quillet
