#include "FinishChoice.h"

#include <QCoreApplication>
#include <algorithm>

namespace quillet {

QString FinishChoice::extension() const {
    switch (format) {
    case FinishFormat::mp4:
        return QStringLiteral(".mp4");
    case FinishFormat::webm:
        return QStringLiteral(".webm");
    case FinishFormat::gif:
        return QStringLiteral(".gif");
    }
    return QStringLiteral(".mp4");
}

QString FinishChoice::problem() const {
    if (trim && (!trim->start.isValid() || !trim->duration.isValid() || trim->isEmpty() ||
                 trim->start < MediaTime::zero())) {
        return QCoreApplication::translate("FinishChoice", "The part to keep is empty.");
    }
    if (format == FinishFormat::gif) {
        if (std::find(gifFrameRates.begin(), gifFrameRates.end(), gifFramesPerSecond) ==
            gifFrameRates.end()) {
            return QCoreApplication::translate(
                "FinishChoice", "A GIF is made at 10, 15, 20 or 30 frames a second.");
        }
        if (gifWidth != 0 &&
            std::find(gifWidths.begin(), gifWidths.end(), gifWidth) == gifWidths.end()) {
            return QCoreApplication::translate("FinishChoice",
                                               "A GIF is made 1280, 960, 640 or 480 pixels wide, "
                                               "or as wide as the recording.");
        }
    }
    return {};
}

} // namespace quillet
