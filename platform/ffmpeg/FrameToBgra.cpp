#include "FrameToBgra.h"

#include "FFmpegError.h"

#include <libyuv/convert_argb.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace quillet::ffmpeg {

namespace {

bool jpegFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
}

bool fullRange(const AVFrame& f) {
    return f.color_range == AVCOL_RANGE_JPEG ||
           (f.color_range == AVCOL_RANGE_UNSPECIFIED && jpegFormat(f.format));
}

enum class Matrix { bt601, bt709, bt2020 };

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

std::shared_ptr<PixelBuffer> FrameToBgra::convert(const AVFrame& f) {
    if (f.width <= 0 || f.height <= 0) {
        throw mediaError(QStringLiteral("A movie frame has no picture."));
    }
    auto out = std::make_shared<PixelBuffer>(f.width, f.height);
    const libyuv::YuvConstants* k = constantsOf(f);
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

    const auto format = static_cast<AVPixelFormat>(f.format);
    m_sws.reset(sws_getCachedContext(m_sws.release(), f.width, f.height, format, f.width, f.height,
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_sws) {
        throw mediaError(QStringLiteral("Could not read a movie frame of format ") +
                         QString::fromUtf8(av_get_pix_fmt_name(format)) + '.');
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
        throw mediaError(QStringLiteral("Could not read a movie frame"), ret);
    }
    // Formats with alpha keep it; the compositor treats frames as opaque.
    return out;
}

} // namespace quillet::ffmpeg
