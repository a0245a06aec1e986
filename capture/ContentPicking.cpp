#include "ContentPicking.h"

#include "base/Continuation.h"

#include <memory>

namespace quillet {

namespace {

// Listens to one presentation and answers the awaiting task once; pickers
// call it on any thread.
class OneAnswer final : public PickerObserver {
public:
    explicit OneAnswer(Resumer<PickerAnswer> resumer)
        : m_resumer(std::move(resumer)) {}

    void pickerDidCancel() override { m_resumer.resume({PickerAnswer::Kind::cancelled, {}, {}}); }
    void pickerDidUpdate(const ContentFilter& filter) override {
        m_resumer.resume({PickerAnswer::Kind::picked, filter, {}});
    }
    void pickerStartDidFail(const Error& error) override {
        m_resumer.resume({PickerAnswer::Kind::failed, {}, error});
    }

private:
    Resumer<PickerAnswer> m_resumer;
};

// Keeps the listener registered exactly as long as the awaiting frame lives.
// Pickers call their observers under their own lock or on the main thread,
// so once it is removed no answer is still on its way into it.
class Registration {
public:
    explicit Registration(ContentPicker& picker)
        : m_picker(picker) {}
    ~Registration() {
        if (m_listener) {
            m_picker.removeObserver(m_listener.get());
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    void listen(Resumer<PickerAnswer> resumer) {
        m_listener = std::make_unique<OneAnswer>(std::move(resumer));
        m_picker.addObserver(m_listener.get());
    }

private:
    ContentPicker& m_picker;
    std::unique_ptr<OneAnswer> m_listener;
};

} // namespace

Task<PickerAnswer> pickContent(ContentPicker& picker, PickerMode style) {
    Registration registration(picker);
    co_return co_await withContinuation<PickerAnswer>(
        [&registration, &picker, style](Resumer<PickerAnswer> resumer) {
            registration.listen(std::move(resumer));
            picker.present(style);
        });
}

} // namespace quillet
