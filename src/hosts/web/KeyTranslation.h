// The page's key table: a browser key event as the PC's keyboard delivered it, and whether
// the page keeps the key from the browser.
#pragma once

#include <string_view>

#include "platform/KeyValue.h"

namespace korvane::web {

struct KeyModifiers {
    bool ctrl = false, alt = false, shift = false, meta = false;
};

struct KeyMeaning {
    KeyValue key;       // empty when the PC's keyboard had nothing for it
    bool keep = false;  // the game uses it: the browser must not scroll, navigate or find
};

// `name` is the event's `key`: a character of the user's layout, or a key's name ("Enter",
// "ArrowUp", "F5", ...). Keys the game never reads (Home, F1 to F10, ...) are still delivered
// as the PC delivered them, but left to the browser too, so that F5 reloads and F1 helps.
KeyMeaning translateKey(std::string_view name, KeyModifiers modifiers);

}  // namespace korvane::web
