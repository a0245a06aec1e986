#pragma once

#include "InputTimeline.h"
#include "capture/InputWatcher.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quillet {

// Keeps what the presenter does with the mouse and keyboard while one
// recording runs, in its "Input.json": button presses and releases in the
// recorded picture's pixels, and keys, each on the recording's clock (none
// while paused). Only key combinations with Control, Alt or Super and the
// special keys are kept, plain typed characters only when asked. Where the
// desktop tells only where the pointer is, the places it rested (twice each:
// when it came to rest and once it had rested long enough to draw the zoom).
// The file is replaced whole after each event, so a kill leaves the input up
// to then. Main thread; owned by the recording.
class InputRecorder : public QObject {
    Q_OBJECT
public:
    struct Mapping {
        // The recording's seconds at a host time; none while paused or before
        // the first frame.
        std::function<std::optional<double>(double hostTime)> mediaTime;
        // A global point in the movie's pixels.
        std::function<QPointF(QPoint global)> picturePosition;
        QSize frame;
    };

    // `watcher` null: the desktop gives no clicks or keys, which the file
    // says. Writes the file at `path` at once.
    InputRecorder(std::unique_ptr<InputWatcher> watcher, Mapping mapping, bool typedText,
                  QString path, QObject* parent = nullptr);
    ~InputRecorder() override;

    const InputTimeline& timeline() const { return m_timeline; }
    // The last write's failure, if the last one failed.
    const QString& failure() const { return m_failure; }
    // Stops listening; what was kept stays in the file.
    void stop();

    // What the finish window says of a recording whose timeline has no
    // clicks and keys (clicksAndKeys false).
    static QString unavailableText();

private:
    void button(const PointerButtonEvent& event);
    void key(const KeyPressEvent& event);
    void place(const PointerPlaceEvent& event);
    void persist();

    std::unique_ptr<InputWatcher> m_watcher;
    Mapping m_mapping;
    QString m_path;
    InputTimeline m_timeline;
    // Buttons whose press was kept, so their release is too.
    uint32_t m_down = 0;
    // Where the pointer came to rest and when (host time), and whether that
    // rest is kept yet.
    struct Rest {
        double since = 0;
        QPointF at;
        bool kept = false;
    };
    std::optional<Rest> m_rest;
    QString m_failure;
};

} // namespace quillet
