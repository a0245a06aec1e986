#include "FrameToBgra.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace quillet::ffmpeg {

namespace {

bool jpegFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
}

// An explicit range tag wins: a J-format frame tagged as limited range is read as limited. The
// format only decides when the range is unspecified.
bool fullRange(const AVFrame& f) {
    return f.color_range == AVCOL_RANGE_JPEG ||
           (f.color_range == AVCOL_RANGE_UNSPECIFIED && jpegFormat(f.format));
}

enum class Matrix { bt601, bt709, bt2020 };

// The tag decides first, then the format, then the height. An untagged 1280x720 NV12 frame gives
// bt709 and an 854x480 one bt601.
Matrix matrixOf(const AVFrame& f) {
    switch (f.colorspace) {
    case AVCOL_SPC_BT709:
        return Matrix::bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_SMPTE240M:
        return Matrix::bt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return Matrix::bt2020;
    default:
        break;
    }
    if (jpegFormat(f.format)) {
        return Matrix::bt601;
    }
    return f.height >= 720 ? Matrix::bt709 : Matrix::bt601;
}

// libyuv keeps limited and full range as separate tables, so the range is folded into the choice
// here, while libswscale takes it as an argument of its own.
const libyuv::YuvConstants* constantsOf(const AVFrame& f) {
    const bool full = fullRange(f);
    switch (matrixOf(f)) {
    case Matrix::bt709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case Matrix::bt2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case Matrix::bt601:
        break;
    }
    return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// Must follow the same three matrices as constantsOf, or colours would depend on which library
// converts the picture.
int swsColorspace(const AVFrame& f) {
    switch (matrixOf(f)) {
    case Matrix::bt709:
        return SWS_CS_ITU709;
    case Matrix::bt2020:
        return SWS_CS_BT2020;
    case Matrix::bt601:
        break;
    }
    return SWS_CS_ITU601;
}

} // namespace

// False means that the format has no scaler here or that the scaler failed. On success the planes
// of scaled lie in m_scaled, so they hold only until the next call.
bool FrameToBgra::scaleDown(const AVFrame& source, QSize size, AVFrame& scaled) {
    int cw = 0;
    int ch = 0;
    switch (source.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_NV12:
        cw = (size.width() + 1) / 2;
        ch = (size.height() + 1) / 2;
        break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        cw = (size.width() + 1) / 2;
        ch = size.height();
        break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        cw = size.width();
        ch = size.height();
        break;
    default:
        return false;
    }
    const bool nv12 = source.format == AV_PIX_FMT_NV12;
    const size_t luma = size_t(size.width()) * size_t(size.height());
    // NV12 interleaves U and V in one plane, so its count is doubled: 960x540 gives 480 x 270 x 2,
    // or 259200 bytes.
    const size_t chroma = size_t(cw) * size_t(ch) * (nv12 ? 2 : 1);
    m_scaled.resize(luma + 2 * chroma);
    // Copying the struct keeps the format and the colour tags but takes no reference to the
    // source's buffers; only size and planes are replaced.
    scaled = source;
    scaled.width = size.width();
    scaled.height = size.height();
    scaled.data[0] = m_scaled.data();
    scaled.linesize[0] = size.width();
    scaled.data[1] = m_scaled.data() + luma;
    scaled.linesize[1] = nv12 ? 2 * cw : cw;
    scaled.data[2] = m_scaled.data() + luma + chroma;
    scaled.linesize[2] = cw;
    if (nv12) {
        return libyuv::NV12Scale(source.data[0], source.linesize[0], source.data[1],
                                 source.linesize[1], source.width, source.height, scaled.data[0],
                                 scaled.linesize[0], scaled.data[1], scaled.linesize[1],
                                 scaled.width, scaled.height, libyuv::kFilterBox) == 0;
    }
    const bool i420 = source.format == AV_PIX_FMT_YUV420P || source.format == AV_PIX_FMT_YUVJ420P;
    const bool i444 = source.format == AV_PIX_FMT_YUV444P || source.format == AV_PIX_FMT_YUVJ444P;
    auto scale = i420 ? &libyuv::I420Scale : i444 ? &libyuv::I444Scale : &libyuv::I422Scale;
    return scale(source.data[0], source.linesize[0], source.data[1], source.linesize[1],
                 source.data[2], source.linesize[2], source.width, source.height, scaled.data[0],
                 scaled.linesize[0], scaled.data[1], scaled.linesize[1], scaled.data[2],
                 scaled.linesize[2], scaled.width, scaled.height, libyuv::kFilterBox) == 0;
}

// Both sides must be multiples of 4 to be halved, so each halved size is even and its half-size
// chroma fits exactly. For a cover of 960x540, 3840x2160 goes to 1920x1080 and then 960x540. For
// 100x50, 1920x1080 stops at 480x270, as 270 is not a multiple of 4.
QSize FrameToBgra::deliveredSize(QSize picture, QSize cover) {
    if (!cover.isValid() || cover.isEmpty() || picture.isEmpty()) {
        return picture;
    }
    // Halved as often as it still covers: halving by area is many times
    // cheaper than any other factor, and what is left the compositor scales
    // anyway.
    QSize size = picture;
    while (size.width() / 2 >= cover.width() && size.height() / 2 >= cover.height() &&
           size.width() % 4 == 0 && size.height() % 4 == 0) {
        size /= 2;
    }
    return size;
}

std::shared_ptr<PixelBuffer> FrameToBgra::convert(const AVFrame& source, QSize cover) {
    if (source.width <= 0 || source.height <= 0) {
        throw mediaError(
            QCoreApplication::translate("FrameToBgra", "A movie frame has no picture."));
    }
    const QSize size = deliveredSize(QSize(source.width, source.height), cover);
    // The matrix goes by the picture as it was made.
    const libyuv::YuvConstants* k = constantsOf(source);
    // The planes to convert: the frame's own, or a smaller copy of them.
    AVFrame f = source;
    if (size != QSize(source.width, source.height) && !scaleDown(source, size, f)) {
        // Left to libswscale, which scales as it converts.
        f.format = AV_PIX_FMT_NONE;
    }
    auto out = std::make_shared<PixelBuffer>(size.width(), size.height());
    int done = -1;
    switch (f.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        done = libyuv::I420ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1],
                                        f.data[2], f.linesize[2], out->data(), out->stride(), k,
                                        f.width, f.height);
        break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        done = libyuv::I422ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1],
                                        f.data[2], f.linesize[2], out->data(), out->stride(), k,
                                        f.width, f.height);
        break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        done = libyuv::I444ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1],
                                        f.data[2], f.linesize[2], out->data(), out->stride(), k,
                                        f.width, f.height);
        break;
    case AV_PIX_FMT_NV12:
        done = libyuv::NV12ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1],
                                        out->data(), out->stride(), k, f.width, f.height);
        break;
    default:
        break;
    }
    if (done == 0) {
        return out;
    }

    f = source;
    const auto format = static_cast<AVPixelFormat>(f.format);
    m_sws.reset(sws_getCachedContext(m_sws.release(), f.width, f.height, format, size.width(),
                                     size.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr,
                                     nullptr));
    if (!m_sws) {
        throw mediaError(
            QCoreApplication::translate("FrameToBgra", "Could not read a movie frame of format %1.")
                .arg(QString::fromUtf8(av_get_pix_fmt_name(format))));
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int* coefficients = sws_getCoefficients(swsColorspace(f));
        sws_setColorspaceDetails(m_sws.get(), coefficients, fullRange(f) ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
    int strides[4] = {out->stride(), 0, 0, 0};
    const int ret = sws_scale(m_sws.get(), f.data, f.linesize, 0, f.height, planes, strides);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("FrameToBgra", "Could not read a movie frame"),
                         ret);
    }
    // Formats with alpha keep it; the compositor treats frames as opaque.
    return out;
}

} // namespace quillet::ffmpeg
