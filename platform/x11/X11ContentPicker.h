#pragma once

#include "ScreenMapping.h"
#include "X11Connection.h"
#include "X11Displays.h"
#include "X11Windows.h"
#include "capture/ContentPicker.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::x11 {

class AreaSelectionOverlay;
class PickerOverlay;

// The content picker of an X11 session: every screen is dimmed, the display
// (named as its monitor calls itself, else "Display 1", …) or the
// application window under the pointer is highlighted, a click or Enter
// picks it and Escape or a right click cancels. Quillet's own windows are
// never offered. Main thread only; the answer is posted to the observers later,
// never from inside present().
class X11ContentPicker : public QObject, public ContentPicker {
    Q_OBJECT
public:
    explicit X11ContentPicker(QObject* parent = nullptr);
    ~X11ContentPicker() override;

    void addObserver(PickerObserver* observer) override;
    void removeObserver(PickerObserver* observer) override;
    void setDefaultConfiguration(const PickerConfiguration& configuration) override;
    void setActive(bool active) override;
    bool isActive() const override { return m_active; }
    void present(PickerMode style) override;

    bool isPresenting() const { return m_presentation != nullptr || m_area != nullptr; }
    // The area selection while an area pick is up, for tests.
    AreaSelectionOverlay* areaSelection() const { return m_area.get(); }
    // What a click would pick now, and the name it is shown with.
    std::optional<ContentFilter> highlighted() const;
    QString highlightLabel() const;
    // A display's name for people: its monitor's own, or "Display <n>"
    // (counting from 1) where the monitor does not say.
    static QString displayLabel(const QString& manufacturer, const QString& model, int number);

signals:
    // The overlay is up and holds the pointer and the keyboard.
    void presented();
    void highlightChanged();

private:
    struct Presentation;
    enum class Outcome { picked, cancelled, failed };

    // An area pick: a rectangle dragged over a still of the screen under the
    // pointer, a crop of that display.
    void presentArea();
    void beginGrab();
    void pointerMoved(QPointF globalPosition);
    void buttonReleased(Qt::MouseButton button, QPointF globalPosition);
    void pick(QPointF globalPosition);
    void end(Outcome outcome, const std::optional<ContentFilter>& filter = {},
             const std::optional<Error>& error = {});
    void answerLater(Outcome outcome, std::optional<ContentFilter> filter,
                     std::optional<Error> error, int delayMs);
    void failLater(const QString& description);
    bool isOurs(const X11Window& window) const;

    std::vector<PickerObserver*> m_observers;
    PickerConfiguration m_configuration;
    bool m_active = false;
    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<Presentation> m_presentation;
    std::unique_ptr<AreaSelectionOverlay> m_area;
    uint64_t m_presentations = 0;
};

} // namespace quillet::x11
