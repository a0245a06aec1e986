#pragma once

#include <QDateTime>
#include <QString>

namespace quillet {

// "Screenshot 2026-03-05T14-07-09Z-7F3A.png": the UTC time to the second, then
// four characters of a new UUID so that screenshots of one second differ.
QString screenshotFileName(const QDateTime& time);

} // namespace quillet
