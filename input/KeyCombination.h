#pragma once

#include "InputTimeline.h"

#include <QString>

namespace quillet {

// How a key and its modifiers read in a caption: "Ctrl + Shift + T",
// "Alt + F4", "Enter"; the modifiers in the usual order, the names in the
// user's language. Shift alone with a character shows just the character
// (what was typed). Any thread, once the translations are installed.
QString keyCombinationText(const InputKey& key);

// The text a plain typed key adds to what was typed ("a" for A, " " for
// Space); empty for a key that types nothing.
QString typedCharacter(const InputKey& key);

} // namespace quillet
