#pragma once

#include "GlobalShortcuts.h"

namespace quillet {

// Global shortcuts on a desktop that offers none: no key is ever held, every
// one stays off. Main thread.
class InertGlobalShortcuts final : public GlobalShortcuts {
public:
    using GlobalShortcuts::GlobalShortcuts;
    void bind(ShortcutAction, QKeyCombination) override {}
    ShortcutState state(ShortcutAction) const override { return {}; }
};

} // namespace quillet
