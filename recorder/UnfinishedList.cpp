#include "UnfinishedList.h"

#include "Recorder.h"
#include "base/Attempt.h"
#include "base/Awaitables.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"

#include <QLocale>

namespace quillet {

UnfinishedList::UnfinishedList(CapturePlatform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform) {}

void UnfinishedList::setEntries(QVariantList entries) {
    if (entries != m_entries) {
        m_entries = std::move(entries);
        emit changed();
    }
}

void UnfinishedList::refresh(const QString& inProgress) {
    read(inProgress).start(this);
}

Task<void> UnfinishedList::read(QString inProgress) {
    const auto found = co_await inBackground(
        [inProgress] { return UnfinishedRecordings::interrupted(inProgress); });
    QVariantList list;
    for (const UnfinishedRecordings::Interrupted& item : found) {
        const Attempt<double> length = co_await attempt(
            m_platform.loadDuration(UnfinishedRecordings::screenMovie(item.folder)));
        const qint64 seconds = length.value ? qint64(*length.value) : -1;
        list.append(QVariantMap{
            {"folder", item.folder},
            {"date", QLocale().toString(item.started.toLocalTime(), QLocale::ShortFormat)},
            {"length", seconds >= 0 ? Recorder::elapsedText(seconds) : QString()},
        });
    }
    setEntries(std::move(list));
}

} // namespace quillet
