#include "InputRecorder.h"

#include "InputDocument.h"
#include "ZoomPlanner.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QLineF>
#include <algorithm>

namespace quillet {

InputRecorder::InputRecorder(std::unique_ptr<InputWatcher> watcher, Mapping mapping, bool typedText,
                             QString path, QObject* parent)
    : QObject(parent)
    , m_watcher(std::move(watcher))
    , m_mapping(std::move(mapping))
    , m_path(std::move(path)) {
    m_timeline.frame = m_mapping.frame;
    m_timeline.typedText = typedText;
    const bool watching = m_watcher && m_watcher->active();
    m_timeline.clicksAndKeys = watching && m_watcher->hearsClicksAndKeys();
    if (m_timeline.clicksAndKeys) {
        connect(m_watcher.get(), &InputWatcher::button, this, &InputRecorder::button);
        connect(m_watcher.get(), &InputWatcher::key, this, &InputRecorder::key);
    } else if (watching) {
        connect(m_watcher.get(), &InputWatcher::place, this, &InputRecorder::place);
    }
    persist();
}

InputRecorder::~InputRecorder() = default;

QString InputRecorder::unavailableText() {
    return QCoreApplication::translate("InputRecorder",
                                       "Clicks and keys are not available on this desktop.");
}

void InputRecorder::stop() {
    m_watcher.reset();
}

void InputRecorder::button(const PointerButtonEvent& event) {
    const std::optional<double> time = m_mapping.mediaTime(event.hostTime);
    if (!time || event.button < 1 || event.button > 32) {
        return;
    }
    const uint32_t bit = 1u << (event.button - 1);
    const QPointF at = m_mapping.picturePosition(event.globalPosition);
    if (event.pressed) {
        // A press outside the recorded picture is none of the movie's.
        if (at.x() < 0 || at.y() < 0 || at.x() >= m_timeline.frame.width() ||
            at.y() >= m_timeline.frame.height()) {
            return;
        }
        m_down |= bit;
    } else {
        if (!(m_down & bit)) {
            return;
        }
        m_down &= ~bit;
    }
    m_timeline.clicks.push_back({*time, event.button, event.pressed, at});
    persist();
}

void InputRecorder::key(const KeyPressEvent& event) {
    const std::optional<double> time = m_mapping.mediaTime(event.hostTime);
    if (!time) {
        return;
    }
    InputKey key{*time,         event.key, event.special, event.shift,
                 event.control, event.alt, event.super};
    // What is typed stays private unless the user chose to show it.
    if (!key.combination() && !key.special && !m_timeline.typedText) {
        return;
    }
    m_timeline.keys.push_back(std::move(key));
    persist();
}

void InputRecorder::place(const PointerPlaceEvent& event) {
    const QPointF at = m_mapping.picturePosition(event.globalPosition.toPoint());
    if (at.x() < 0 || at.y() < 0 || at.x() >= m_timeline.frame.width() ||
        at.y() >= m_timeline.frame.height()) {
        m_rest.reset();
        return;
    }
    if (!m_rest || QLineF(m_rest->at, at).length() > ZoomPlanner::kRestDistance) {
        if (m_rest && m_rest->kept) {
            // Where it went once it left a rest: a rest at the same place
            // later counts again.
            if (const std::optional<double> time = m_mapping.mediaTime(event.hostTime)) {
                m_timeline.pointer.push_back({*time, at});
                persist();
            }
        }
        m_rest = Rest{event.hostTime, at, false};
        return;
    }
    if (m_rest->kept || event.hostTime - m_rest->since < ZoomPlanner::kRestSeconds) {
        return;
    }
    const std::optional<double> from = m_mapping.mediaTime(m_rest->since);
    const std::optional<double> to = m_mapping.mediaTime(event.hostTime);
    if (!to) {
        return;
    }
    // A rest begun before the first frame or a pause counts from there.
    const double begun = from ? std::min(*from, *to) : *to;
    // Already there when it came to rest where it went from the last rest.
    if (const InputPointer start{begun, m_rest->at};
        m_timeline.pointer.empty() || m_timeline.pointer.back() != start) {
        m_timeline.pointer.push_back(start);
    }
    m_timeline.pointer.push_back({std::max(*to, begun + ZoomPlanner::kRestSeconds), m_rest->at});
    m_rest->kept = true;
    persist();
}

void InputRecorder::persist() {
    try {
        InputDocument::write(m_timeline, m_path);
        m_failure.clear();
    } catch (const Error& error) {
        m_failure = error.description();
    }
}

} // namespace quillet
