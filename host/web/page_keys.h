#pragma once
// The page's key presses as PC keys: a KeyboardEvent's `key` (the character typed, or the key's
// name) with Shift and Alt, as the window and the terminal give them to the show.
#include <optional>
#include <string_view>

#include "host/base/keys.h"

namespace host {

// Nothing for a key the PC has not, or one that is the page's own (F11, F12, Pause).
std::optional<Key> key_for_page(std::string_view key, bool shift, bool alt);

}  // namespace host
