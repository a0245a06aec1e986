#pragma once

#include "base/Task.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace quillet {

class CapturePlatform;

// The recordings left in the unfinished folder by a killed Quillet or an
// ended session (or a cancelled save), newest first, as the panel lists
// them: each entry {"folder", "date", "length"}. The folder is read off the
// main thread and each movie's length asked of the platform. Lives as long
// as the recorder; main thread only.
class UnfinishedList : public QObject {
    Q_OBJECT
public:
    explicit UnfinishedList(CapturePlatform& platform, QObject* parent = nullptr);

    QVariantList entries() const { return m_entries; }
    void setEntries(QVariantList entries);
    // Reads the unfinished folder again, leaving out `inProgress` (the
    // working folder of a recording under way; empty for none).
    void refresh(const QString& inProgress);

signals:
    void changed();

private:
    Task<void> read(QString inProgress);

    CapturePlatform& m_platform;
    QVariantList m_entries;
};

} // namespace quillet
