/*
 * Enumerates what a V4L2 camera can stream and picks one mode from the list. listCameraModes walks
 * formats, then sizes, then frame intervals through the driver's indexed ioctls and collapses a
 * range to a single value near the wish. bestCameraMode then drops what cannot be read and ranks
 * the rest. Neither keeps any state, and the descriptor stays the caller's.
 */
#include "CameraModes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

namespace quillet::v4l2 {

namespace {

// Retries only an interrupted call. Other failures go back to the caller, where the enumeration
// loops take them as the end of the list.
int ioctlRetrying(int fd, unsigned long request, void* argument) {
    int ret;
    do {
        ret = ::ioctl(fd, request, argument);
    } while (ret < 0 && errno == EINTR);
    return ret;
}

// Rounds down to a step counted from `low`, not from zero: 1280 in 50..2000 by 16 gives 50 + 1230
// / 16 * 16 = 1266. Rounding down from a clamped value cannot leave the range, and a step of 0 or
// 1 skips the division. `low` must not exceed `high`.
int snap(int value, int low, int high, int step) {
    value = std::clamp(value, low, high);
    if (step > 1) {
        value = low + (value - low) / step * step;
    }
    return value;
}

// Appends at least one mode for this format and size, whether the driver lists single intervals,
// gives a range or answers nothing.
void addRates(int fd, uint32_t format, int width, int height, double wantedRate,
              std::vector<CameraMode>& modes) {
    v4l2_frmivalenum interval{};
    interval.pixel_format = format;
    interval.width = static_cast<uint32_t>(width);
    interval.height = static_cast<uint32_t>(height);
    bool any = false;
    for (interval.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
         ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            // An interval is seconds per frame.
            if (interval.discrete.numerator > 0 && interval.discrete.denominator > 0) {
                // Numerator and denominator swap places: an interval of 1001/30000 s is a rate of
                // 30000/1001.
                modes.push_back({format, width, height,
                                 static_cast<int>(interval.discrete.denominator),
                                 static_cast<int>(interval.discrete.numerator)});
                any = true;
            }
            continue;
        }
        // A range of intervals: the one nearest the wanted rate.
        const v4l2_fract& shortest = interval.stepwise.min;
        const v4l2_fract& longest = interval.stepwise.max;
        if (shortest.numerator == 0 || longest.numerator == 0) {
            break;
        }
        // The shortest interval gives the highest rate, so the bounds trade places: intervals from
        // 1/60 to 1/5 s allow 5 to 60 frames a second.
        const double fastest = double(shortest.denominator) / shortest.numerator;
        const double slowest = double(longest.denominator) / longest.numerator;
        const double rate = std::clamp(wantedRate, slowest, fastest);
        // Kept in thousandths so that a fractional rate survives: 29.97 becomes 29970/1000.
        modes.push_back({format, width, height, static_cast<int>(std::lround(rate * 1000)), 1000});
        any = true;
        break;
    }
    if (!any) {
        // A driver that does not say: take its word for the wanted rate.
        modes.push_back({format, width, height, static_cast<int>(std::lround(wantedRate)), 1});
    }
}

// Lower is better; bestCameraMode asks only when rate and size have not decided.
int formatRank(uint32_t format) {
    if (format == V4L2_PIX_FMT_MJPEG || format == V4L2_PIX_FMT_JPEG) {
        return 0;
    }
    if (format == V4L2_PIX_FMT_H264) {
        return 1;
    }
    return 2;
}

} // namespace

// bestCameraMode relies on the null to leave out formats that cannot be opened by name.
const char* inputFormatName(uint32_t pixelFormat) {
    switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return "mjpeg";
    case V4L2_PIX_FMT_H264:
        return "h264";
    case V4L2_PIX_FMT_YUYV:
        return "yuyv422";
    case V4L2_PIX_FMT_UYVY:
        return "uyvy422";
    case V4L2_PIX_FMT_NV12:
        return "nv12";
    case V4L2_PIX_FMT_NV21:
        return "nv21";
    case V4L2_PIX_FMT_YUV420:
        return "yuv420p";
    case V4L2_PIX_FMT_YUV422P:
        return "yuv422p";
    case V4L2_PIX_FMT_RGB24:
        return "rgb24";
    case V4L2_PIX_FMT_BGR24:
        return "bgr24";
    case V4L2_PIX_FMT_GREY:
        return "gray";
    default:
        return nullptr;
    }
}

std::vector<CameraMode> listCameraModes(int fd, QSize wanted, double wantedRate) {
    std::vector<CameraMode> modes;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FMT, &description) == 0;
         ++description.index) {
        const uint32_t format = description.pixelformat;
        v4l2_frmsizeenum size{};
        size.pixel_format = format;
        for (size.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addRates(fd, format, static_cast<int>(size.discrete.width),
                         static_cast<int>(size.discrete.height), wantedRate, modes);
                continue;
            }
            const v4l2_frmsize_stepwise& range = size.stepwise;
            // Width and height are snapped separately, so the resulting size may have another
            // aspect than `wanted`.
            addRates(fd, format,
                     snap(wanted.width(), static_cast<int>(range.min_width),
                          static_cast<int>(range.max_width), static_cast<int>(range.step_width)),
                     snap(wanted.height(), static_cast<int>(range.min_height),
                          static_cast<int>(range.max_height), static_cast<int>(range.step_height)),
                     wantedRate, modes);
            break;
        }
    }
    return modes;
}

std::optional<CameraMode> bestCameraMode(const std::vector<CameraMode>& modes, QSize wanted,
                                         double wantedRate) {
    // Used as a divisor below, so `wanted` must have a positive width and height.
    const double wantedArea = double(wanted.width()) * wanted.height();
    // The logarithm makes half and double the area equally far: against 1280x720, both 640x720 and
    // 1280x1440 score 0.693. Only the area counts, not the aspect.
    auto sizeDistance = [&](const CameraMode& m) {
        return std::abs(std::log(double(m.width) * m.height / wantedArea));
    };
    const CameraMode* best = nullptr;
    auto better = [&](const CameraMode& a, const CameraMode& b) {
        // Every rate from 80 % of the wanted one up looks fluid and counts
        // the same (24, 25, 29.97, 30); below that, faster is better.
        auto fluid = [&](const CameraMode& m) {
            const double rate = std::min(m.rate(), wantedRate);
            return rate >= 0.8 * wantedRate ? wantedRate : rate;
        };
        const double rateA = fluid(a);
        const double rateB = fluid(b);
        // Rates within half a frame a second are a tie. With 30 wanted, 25 and 60 both count as 30
        // and go on to the size, while 20 beats 15 right here.
        if (std::abs(rateA - rateB) > 0.5) {
            return rateA > rateB;
        }
        const double sizeA = sizeDistance(a);
        const double sizeB = sizeDistance(b);
        if (std::abs(sizeA - sizeB) > 1e-9) {
            return sizeA < sizeB;
        }
        if (formatRank(a.pixelFormat) != formatRank(b.pixelFormat)) {
            return formatRank(a.pixelFormat) < formatRank(b.pixelFormat);
        }
        // The true rates count again for the last tie: with 30 wanted, 30 beats 60 at the same
        // size and format.
        return std::abs(a.rate() - wantedRate) < std::abs(b.rate() - wantedRate);
    };
    for (const CameraMode& mode : modes) {
        // Width and height must be positive before sizeDistance takes the logarithm of their
        // product.
        if (!inputFormatName(mode.pixelFormat) || mode.width <= 0 || mode.height <= 0 ||
            mode.rate() <= 0) {
            continue;
        }
        // On a full tie the mode listed first stays, because better() is strict.
        if (!best || better(mode, *best)) {
            best = &mode;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best;
}

} // namespace quillet::v4l2
