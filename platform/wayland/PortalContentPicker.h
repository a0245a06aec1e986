#pragma once

#include "PipeWireScreenSource.h"
#include "RecordedCursor.h"
#include "ScreenCastPortal.h"
#include "capture/ContentPicker.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace quillet::wayland {

// The desktop's own source chooser as Quillet's picker: each presentation
// opens a ScreenCast session for one monitor or one window, connects its
// PipeWire stream and waits for the first picture, whose size is the
// window's (the portal does not say it). A cancelled chooser is a cancel, a
// portal failure a start failure with its words. The chosen stream waits
// here until a capture takes it; a new presentation, or the picker made
// inactive, lets an untaken one go.
// Main thread; observers are told there.
class PortalContentPicker final : public QObject, public ContentPicker {
    Q_OBJECT
public:
    explicit PortalContentPicker(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalContentPicker() override;

    void addObserver(PickerObserver* observer) override;
    void removeObserver(PickerObserver* observer) override;
    void setDefaultConfiguration(const PickerConfiguration& configuration) override;
    void setActive(bool active) override;
    bool isActive() const override { return m_active; }
    void present(PickerMode style) override;

    // The chosen stream a filter names, taken out (once). Throws Error when
    // the filter names none, or its sharing already ended.
    PipeWireTarget takeChosen(const ContentFilter& filter);
    // The last chosen display, for a whole-display filter.
    std::optional<ContentFilter> chosenFilter(SourceID id) const;
    // The cursor of the stream last taken, for following the pointer.
    std::shared_ptr<const RecordedCursor> recordedCursor() const { return m_recordedCursor; }

private:
    struct Chosen;
    Task<void> presentation(PickerMode style);
    // The area of a monitor's stream dragged over a still of it, in its
    // pixels with even sides (empty when too small or no still came); none
    // when cancelled. `offered` (its pixels) is offered again to adjust. The
    // still is shown on `screen`, the monitor it is of.
    static Task<std::optional<QRect>> chooseArea(PipeWireCapture& capture, QSize pixels,
                                                 std::optional<QRect> offered, QScreen* screen);
    void tellCancelled();
    void tellPicked(const ContentFilter& filter);
    void tellFailed(const Error& error);

    ScreenCastPortal m_portal;
    std::vector<PickerObserver*> m_observers;
    PickerConfiguration m_configuration;
    bool m_active = false;
    uint64_t m_nextID = 1;
    std::unique_ptr<Chosen> m_chosen;
    std::shared_ptr<RecordedCursor> m_recordedCursor = std::make_shared<RecordedCursor>();
};

} // namespace quillet::wayland
