#include "MovieInput.h"

#include "FFmpegError.h"
#include "base/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

int readFile(void* opaque, uint8_t* buffer, int size) {
    const int fd = *static_cast<const int*>(opaque);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return AVERROR(errno);
        }
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// Whatever the file names (an HLS segment, a reference to another movie) is
// not ours to open.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

struct MovieInput::Source {
    FileDescriptor fd;
    int descriptor = -1;
    CustomIoPtr io;
    // Closed before the I/O it reads through.
    InputFormatPtr format;
};

MovieInput::MovieInput(const QString& path)
    : m_source(std::make_unique<Source>()) {
    // Quillet writes no log: what the demuxer notes about a broken file
    // would land on the terminal of whoever started it.
    av_log_set_level(AV_LOG_QUIET);
    Source& s = *m_source;
    try {
        s.fd =
            PlainFile::openForReading(path, QCoreApplication::translate("MovieInput", "the movie"));
    } catch (const Error& e) {
        // The media framework's reading failures, as every other one here.
        throw mediaError(e.description());
    }
    s.descriptor = s.fd.get();
    const QString shown = QDir::toNativeSeparators(path);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer) {
        s.io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &s.descriptor, &readFile, nullptr,
                                      &seekFile));
        if (!s.io) {
            av_free(buffer);
        }
    }
    AVFormatContext* raw = s.io ? avformat_alloc_context() : nullptr;
    if (!raw) {
        throw mediaError(
            QCoreApplication::translate("MovieInput", "Could not read the movie “%1”").arg(shown),
            AVERROR(ENOMEM));
    }
    raw->pb = s.io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = &refuseOpen;
    Dictionary options;
    options.set("protocol_whitelist", "file");
    // The MPEG-4 family's demuxer, however the file starts.
    const AVInputFormat* mov = av_find_input_format("mov");
    // On failure the context is freed; the I/O stays ours.
    const int ret =
        avformat_open_input(&raw, QFile::encodeName(path).constData(), mov, options.address());
    if (ret == AVERROR_INVALIDDATA) {
        throw Error(QStringLiteral("FFmpeg"), ret,
                    QCoreApplication::translate(
                        "MovieInput", "Could not read the movie “%1”: it is not an MPEG-4 movie.")
                        .arg(shown));
    }
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieInput", "Could not read the movie “%1”").arg(shown),
            ret);
    }
    s.format.reset(raw);
}

MovieInput::~MovieInput() = default;
MovieInput::MovieInput(MovieInput&&) noexcept = default;
MovieInput& MovieInput::operator=(MovieInput&&) noexcept = default;

AVFormatContext* MovieInput::get() const {
    return m_source ? m_source->format.get() : nullptr;
}

void MovieInput::reset() {
    m_source.reset();
}

} // namespace quillet::ffmpeg
