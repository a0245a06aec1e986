#include "DeviceList.h"

#include "base/Awaitables.h"
#include "base/Error.h"
#include "capture/CaptureDevice.h"
#include "capture/CapturePlatform.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

namespace quillet {

DeviceList::DeviceList(CapturePlatform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_self(this) {
    m_reads.setMaxThreadCount(1);
    m_watch = m_platform.watchDevices([self = m_self] {
        postToMain([self] {
            if (self) {
                self->refresh();
            }
        });
    });
    refresh();
}

DeviceList::~DeviceList() {
    m_watch.reset();
    m_reads.waitForDone();
}

void DeviceList::refresh() {
    if (m_reading) {
        m_stale = true;
        return;
    }
    m_reading = true;
    read().start(this);
}

Task<void> DeviceList::read() {
    const auto entries = [](const std::vector<CaptureDevice>& devices) {
        QVariantList list;
        for (const auto& d : devices) {
            list.append(QVariantMap{{"id", d.uniqueID}, {"name", d.localizedName}});
        }
        return list;
    };
    do {
        m_stale = false;
        CapturePlatform* platform = &m_platform;
        using Lists = std::pair<std::vector<CaptureDevice>, std::vector<CaptureDevice>>;
        Lists lists;
        try {
            lists = co_await inBackground(
                [platform] {
                    return Lists{platform->microphones(), platform->cameras()};
                },
                &m_reads);
        } catch (...) {
            // The lists stay as they were; a later change of the devices
            // reads them again.
            m_reading = false;
            m_stale = false;
            emit readFailed(
                QCoreApplication::translate(
                    "DeviceList", "Could not read the list of microphones and cameras: ") +
                Error::from(std::current_exception()).description());
            co_return;
        }
        QVariantList mics = entries(lists.first);
        QVariantList cameras = entries(lists.second);
        const bool sound =
            co_await inBackground([platform] { return platform->soundServerRunning(); }, &m_reads);
        if (mics != m_mics || cameras != m_cameras || sound != m_soundServer || !m_read) {
            m_mics = std::move(mics);
            m_cameras = std::move(cameras);
            m_soundServer = sound;
            m_read = true;
            emit changed();
        }
    } while (m_stale);
    m_reading = false;
}

QString DeviceList::systemAudioUnavailable() const {
    return m_soundServer ? QString()
                         : QCoreApplication::translate("DeviceList", "No sound server is running.");
}

QString DeviceList::microphoneUnavailable() const {
    return systemAudioUnavailable();
}

QString DeviceList::cameraUnavailable() const {
    return m_read && m_cameras.isEmpty()
               ? QCoreApplication::translate("DeviceList", "No camera is connected.")
               : QString();
}

} // namespace quillet
