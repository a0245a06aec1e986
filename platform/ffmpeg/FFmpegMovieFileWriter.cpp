#include "FFmpegMovieFileWriter.h"

extern "C" {
#include <libavutil/log.h>
}

#include "AudioEncoderInput.h"
#include "AudioMix.h"
#include "AudioTrackEncoder.h"
#include "FFmpegError.h"
#include "MovieFinalizer.h"
#include "VideoEncoderInput.h"
#include "WriterShared.h"
#include "base/LastRelease.h"
#include "base/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

// "System audio" and "Microphone" become "System audio and microphone".
QString mixTitle(const std::vector<std::shared_ptr<AudioEncoderInput>>& inputs) {
    QString title;
    for (size_t i = 0; i < inputs.size(); ++i) {
        QString part = inputs[i]->settings().title;
        if (part.isEmpty()) {
            continue;
        }
        if (title.isEmpty()) {
            title = part;
        } else {
            // Later titles lose their capital so the result reads as one phrase: "Screen", "Desk"
            // and "Phone" give "Screen, desk and phone".
            title += (i + 1 == inputs.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) +
                     part.left(1).toLower() + part.mid(1);
        }
    }
    return title.isEmpty() ? QStringLiteral("Mixed audio") : title;
}

} // namespace

FFmpegMovieFileWriter::FFmpegMovieFileWriter(const QString& path, FFmpegWriterOptions options)
    : m_path(path)
    , m_options(std::move(options))
    , m_shared(std::make_shared<WriterShared>(
          std::make_unique<MovieMuxer>(path, m_options.fragmentEveryFrame))) {
    // Quillet writes no log: the libraries' statistics and notes would land
    // on the terminal of whoever started it. Failures arrive as error codes.
    av_log_set_level(AV_LOG_QUIET);
}

FFmpegMovieFileWriter::~FFmpegMovieFileWriter() {
    joinOrHandToMain(m_finisher);
    auto status = m_shared->status();
    if (status == MovieWriterStatus::writing || status == MovieWriterStatus::failed) {
        // Dropped while recording: what was written stays a playable file.
        stopInputs(true);
        m_shared->muxer().abandon();
        discardIfEmpty();
    } else if (status == MovieWriterStatus::unknown) {
        m_shared->muxer().abandon();
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

std::shared_ptr<MovieWriterInput>
FFmpegMovieFileWriter::makeVideoInput(const VideoSettings& settings) {
    return std::make_shared<VideoEncoderInput>(m_shared, settings, m_options);
}

std::shared_ptr<MovieWriterInput>
FFmpegMovieFileWriter::makeAudioInput(const AudioSettings& settings) {
    return std::make_shared<AudioEncoderInput>(m_shared, settings);
}

bool FFmpegMovieFileWriter::canAddInput(const MovieWriterInput& input) const {
    if (m_shared->status() != MovieWriterStatus::unknown) {
        return false;
    }
    const auto* ours = dynamic_cast<const EncoderInput*>(&input);
    // An input reports to the shared state it was built with, so one made by another writer would
    // feed that writer's muxer instead.
    if (!ours || ours->owner() != m_shared.get() || ours->added()) {
        return false;
    }
    if (const auto* video = dynamic_cast<const VideoEncoderInput*>(&input)) {
        // There is at most one picture track; sound inputs are not limited in number.
        return !m_video && video->settingsUsable();
    }
    if (const auto* audio = dynamic_cast<const AudioEncoderInput*>(&input)) {
        return audio->settingsUsable();
    }
    return false;
}

void FFmpegMovieFileWriter::addInput(std::shared_ptr<MovieWriterInput> input) {
    // A refused input is dropped without an error, so callers should ask canAddInput first.
    if (!input || !canAddInput(*input)) {
        return;
    }
    if (auto video = std::dynamic_pointer_cast<VideoEncoderInput>(input)) {
        video->setAdded();
        m_video = std::move(video);
    } else if (auto audio = std::dynamic_pointer_cast<AudioEncoderInput>(input)) {
        audio->setAdded();
        m_audio.push_back(std::move(audio));
    }
}

void FFmpegMovieFileWriter::openTracks() {
    // Track order in the file: screen, the mix, then each sound input.
    if (m_video) {
        m_video->open();
    }
    // With a single sound input a mix would only repeat it, so the extra track needs at least two.
    if (m_audio.size() >= 2) {
        AudioSettings mix;
        mix.sampleRate = m_audio.front()->settings().sampleRate;
        mix.channels = 2;
        mix.bitRate = 192000;
        mix.title = mixTitle(m_audio);
        for (const auto& audio : m_audio) {
            mix.sampleRate = std::max(mix.sampleRate, audio->settings().sampleRate);
        }
        m_mixTrack = std::make_unique<AudioTrackEncoder>(mix);
        m_mixStream = m_shared->muxer().addStream(m_mixTrack->codec(),
                                                  m_mixTrack->codec()->time_base, mix.title);
        m_mixTrack->attach(m_shared->muxer(), m_mixStream);
        m_mix = std::make_unique<AudioMix>(*m_mixTrack, static_cast<int>(m_audio.size()));
    }
    for (size_t i = 0; i < m_audio.size(); ++i) {
        m_audio[i]->open();
        // The index is the input's place in the mix, which was built for exactly this many inputs.
        // With fewer than two inputs the mix pointer is null.
        m_audio[i]->setMix(m_mix.get(), static_cast<int>(i));
    }
}

bool FFmpegMovieFileWriter::startWriting() {
    if (m_shared->status() != MovieWriterStatus::unknown) {
        return false;
    }
    bool sameRates = std::all_of(m_audio.begin(), m_audio.end(), [&](const auto& a) {
        return a->settings().sampleRate == m_audio.front()->settings().sampleRate;
    });
    try {
        if (!sameRates) {
            throw mediaError(QCoreApplication::translate(
                "FFmpegMovieFileWriter", "Every sound track must have the same sample rate."));
        }
        openTracks();
        m_shared->muxer().start();
    } catch (const Error& e) {
        m_shared->fail(e);
        m_shared->muxer().abandon();
        ::unlink(QFile::encodeName(m_path).constData());
        return false;
    }
    m_shared->setStatus(MovieWriterStatus::writing);
    if (m_video) {
        m_video->start();
    }
    for (auto& audio : m_audio) {
        audio->start();
    }
    return true;
}

void FFmpegMovieFileWriter::startSession(MediaTime sourceTime) {
    m_shared->startSession(sourceTime);
}

void FFmpegMovieFileWriter::endSession(MediaTime sourceTime) {
    m_shared->endSession(sourceTime);
}

void FFmpegMovieFileWriter::stopInputs(bool cancel) {
    std::vector<EncoderInput*> inputs;
    if (m_video) {
        inputs.push_back(m_video.get());
    }
    for (auto& audio : m_audio) {
        inputs.push_back(audio.get());
    }
    // All inputs are told to stop before any is joined, so they drain side by side and none keeps
    // taking samples while another is waited for.
    for (auto* input : inputs) {
        if (cancel) {
            input->cancel();
        } else {
            input->markAsFinished();
        }
    }
    for (auto* input : inputs) {
        input->join();
    }
}

bool FFmpegMovieFileWriter::hasVideoFrames() const {
    return m_video && m_video->stream() >= 0 &&
           m_shared->muxer().packetCount(m_video->stream()) > 0;
}

void FFmpegMovieFileWriter::discardIfEmpty() {
    // Sound alone does not keep the file: without a picture packet in the muxer it is deleted.
    if (!hasVideoFrames()) {
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

void FFmpegMovieFileWriter::finishWriting(std::function<void()> completion) {
    std::lock_guard lock(m_mutex);
    // A second call, or one after cancelWriting, returns without running its completion.
    if (m_finishing) {
        return;
    }
    m_finishing = true;
    m_finisher =
        std::thread([this, completion = std::move(completion)] { finishInThread(completion); });
}

void FFmpegMovieFileWriter::finishInThread(const std::function<void()>& completion) {
    stopInputs(false);
    if (m_shared->status() == MovieWriterStatus::writing) {
        try {
            m_shared->muxer().finish();
            if (m_options.finalize) {
                FinalPlan plan;
                std::optional<MediaTime> start = m_shared->sessionStart();
                std::optional<MediaTime> end = m_shared->sessionEnd();
                if (start && end) {
                    plan.end = max(*end - *start, MediaTime::zero());
                }
                if (m_video) {
                    plan.tracks.push_back({m_video->stream(), true, 0});
                    plan.packets += m_shared->muxer().packetCount(m_video->stream());
                }
                std::vector<AudioEncoderInput*> heard;
                for (auto& audio : m_audio) {
                    if (audio->hasSamples()) {
                        heard.push_back(audio.get());
                    }
                }
                if (heard.size() >= 2 && m_mixTrack) {
                    plan.tracks.push_back({m_mixStream, true, m_mixTrack->priming()});
                    plan.packets += m_shared->muxer().packetCount(m_mixStream);
                }
                for (auto* audio : heard) {
                    plan.tracks.push_back({audio->stream(), heard.size() == 1, audio->priming()});
                    plan.packets += m_shared->muxer().packetCount(audio->stream());
                }
                finalizeMovie(m_path, m_path, plan);
            }
            m_shared->setStatus(MovieWriterStatus::completed);
        } catch (...) {
            m_shared->fail(Error::from(std::current_exception()));
        }
    } else {
        m_shared->muxer().abandon();
    }
    // The encoders, their threads and the rewrite are done with.
    returnFreedMemory();
    if (completion) {
        completion();
    }
}

void FFmpegMovieFileWriter::cancelWriting() {
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing) {
            return;
        }
        m_finishing = true;
    }
    auto status = m_shared->status();
    if (status == MovieWriterStatus::completed || status == MovieWriterStatus::cancelled) {
        return;
    }
    // The threads have to end before the muxer is abandoned, and the packet count that decides on
    // deletion is final only then.
    stopInputs(true);
    m_shared->muxer().abandon();
    discardIfEmpty();
    // A failure noted before the cancel stays the final status, so its error still makes sense to
    // the caller.
    if (status != MovieWriterStatus::failed) {
        m_shared->setStatus(MovieWriterStatus::cancelled);
    }
}

MovieWriterStatus FFmpegMovieFileWriter::status() const {
    return m_shared->status();
}

std::optional<Error> FFmpegMovieFileWriter::error() const {
    return m_shared->error();
}

void FFmpegMovieFileWriter::holdClock(bool held) {
    m_shared->clock().hold(held);
}

} // namespace quillet::ffmpeg
