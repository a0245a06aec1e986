#pragma once

#include "base/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QVariantList>
#include <memory>

namespace quillet {

class CapturePlatform;
class DeviceWatch;

// The microphones and cameras to choose from and whether a sound server
// runs, kept current as devices come and go: the platform's watch tells of a
// change, and the lists are read again, one read at a time. The reads block
// on the sound server and the devices, so they run on a pool of the list's
// own, which it waits for when it goes: none outlives the platform. Lives as
// long as the recorder; main thread only.
class DeviceList : public QObject {
    Q_OBJECT
public:
    explicit DeviceList(CapturePlatform& platform, QObject* parent = nullptr);
    ~DeviceList() override;

    // Each entry: {"id": unique id, "name": localized name}.
    QVariantList mics() const { return m_mics; }
    QVariantList cameras() const { return m_cameras; }
    // Why an input cannot be recorded now, as the devices were last read
    // ("No camera is connected."); empty where it can.
    QString systemAudioUnavailable() const;
    QString microphoneUnavailable() const;
    QString cameraUnavailable() const;

    // Reads the lists again; a read under way reads once more when it ends.
    void refresh();

signals:
    void changed();
    // A read failed, in a sentence; the lists stay as they were.
    void readFailed(const QString& message);

private:
    Task<void> read();

    CapturePlatform& m_platform;
    QVariantList m_mics;
    QVariantList m_cameras;
    // Until the first read says otherwise, a sound server is assumed.
    bool m_soundServer = true;
    bool m_read = false;
    bool m_reading = false;
    bool m_stale = false;
    // Made on the main thread, copied by the watch's callback.
    QPointer<DeviceList> m_self;
    QThreadPool m_reads;
    std::unique_ptr<DeviceWatch> m_watch;
};

} // namespace quillet
