#pragma once

#include "base/Error.h"

#include <QString>

namespace quillet {

// Why a capture stream ended by itself, for the endings the recorder words
// itself: the stream reports an Error of the domain "CaptureStream" with one
// of these codes. Every other ending carries the platform's own sentence.
enum class StreamStopCode {
    // The sound server went away (it was stopped, it crashed) while the
    // stream recorded sound from it.
    soundServerStopped = 1,
};

inline QString streamStopDomain() {
    return QStringLiteral("CaptureStream");
}

inline Error streamStop(StreamStopCode code) {
    QString text;
    switch (code) {
    case StreamStopCode::soundServerStopped:
        text = QStringLiteral("The sound server stopped.");
        break;
    }
    return Error(streamStopDomain(), static_cast<int>(code), text);
}

inline bool isStreamStop(const Error& error, StreamStopCode code) {
    return error.domain() == streamStopDomain() && error.code() == static_cast<int>(code);
}

} // namespace quillet
