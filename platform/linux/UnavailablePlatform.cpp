#include "UnavailablePlatform.h"

#include "capture/InertDesktopShell.h"

#include <QTimer>
#include <algorithm>

namespace quillet {

namespace {
Error unavailable(const QString& reason) {
    return Error(QStringLiteral("Quillet"), 1, reason);
}

class NoPresses final : public PressMonitor {
public:
    bool active() const override { return false; }
};
} // namespace

// Answers every presentation with the reason, later and on the main thread,
// as a real picker that failed to start would.
class UnavailablePlatform::Picker final : public QObject, public ContentPicker {
public:
    explicit Picker(QString reason)
        : m_reason(std::move(reason)) {}

    // Observers are not owned, so each must be removed before it is destroyed. Adding one twice
    // gets it told twice, and a single removal drops both entries.
    void addObserver(PickerObserver* observer) override { m_observers.push_back(observer); }
    void removeObserver(PickerObserver* observer) override { std::erase(m_observers, observer); }
    void setDefaultConfiguration(const PickerConfiguration&) override {}
    void setActive(bool active) override { m_active = active; }
    bool isActive() const override { return m_active; }
    void present(PickerMode) override {
        // With this object as the timer's context, a picker destroyed before the timer fires
        // reports nothing. The loop runs over a copy, so an observer may remove itself while being
        // told without upsetting the iteration.
        QTimer::singleShot(0, this, [this] {
            const Error error = unavailable(m_reason);
            for (PickerObserver* observer : std::vector(m_observers)) {
                observer->pickerStartDidFail(error);
            }
        });
    }

private:
    QString m_reason;
    std::vector<PickerObserver*> m_observers;
    bool m_active = false;
};

class UnavailablePlatform::Capture final : public LinuxCapturePlatform {
public:
    Capture(ContentPicker& picker, QString reason)
        : m_picker(picker)
        , m_reason(std::move(reason)) {}

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override {
        return ContentFilter::forDisplay(display);
    }
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter&, const StreamConfiguration&,
                                              StreamDelegate*) override {
        throw unavailable(m_reason);
    }
    bool supportsDrawingTools() override { return false; }

private:
    ContentPicker& m_picker;
    QString m_reason;
};

class UnavailablePlatform::Shell final : public InertDesktopShell {
public:
    std::unique_ptr<PressMonitor> watchPresses() override { return std::make_unique<NoPresses>(); }
    // No system-wide key source: the shortcut works only in Quillet's own
    // windows.
    std::unique_ptr<KeyWatcher> watchKeys() override { return nullptr; }
};

class UnavailablePlatform::Screenshots final : public ScreenshotTool {
public:
    explicit Screenshots(QString reason)
        : m_reason(std::move(reason)) {}

    QString selectionPrompt() const override { return m_reason; }
    Task<ScreenshotToolResult> take(ScreenshotMode, ScreenshotScreens) override {
        throw unavailable(m_reason);
        co_return ScreenshotToolResult{};
    }
    void cancel() override {}

private:
    QString m_reason;
};

// The parts are built from m_reason because the parameter has been moved from by then. m_picker
// must be declared before m_capture, which binds a reference to it.
UnavailablePlatform::UnavailablePlatform(QString reason)
    : m_reason(std::move(reason))
    , m_picker(std::make_unique<Picker>(m_reason))
    , m_capture(std::make_unique<Capture>(*m_picker, m_reason))
    , m_shell(std::make_unique<Shell>())
    , m_screenshots(std::make_unique<Screenshots>(m_reason)) {}

// Defined here, where the nested classes are complete, as the unique_ptr members need in order to
// delete them.
UnavailablePlatform::~UnavailablePlatform() = default;

CapturePlatform& UnavailablePlatform::capture() {
    return *m_capture;
}
DesktopShell& UnavailablePlatform::shell() {
    return *m_shell;
}
ScreenshotTool& UnavailablePlatform::screenshotTool() {
    return *m_screenshots;
}

} // namespace quillet
