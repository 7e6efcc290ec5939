// A console key event turned into a PC key code: a pure function of the
// event's character, scan code and Shift, Ctrl and Alt state, so that it can
// be tested with a table of events on any system.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace quire::console {

// The fields of a KEY_EVENT_RECORD the key code comes from.
struct ConsoleKey {
    char16_t character = 0;  // uChar.UnicodeChar, 0 for none
    uint8_t scanCode = 0;    // wVirtualScanCode
    bool shift = false, ctrl = false, alt = false;
};

// The key the event means, or none for a key that is no key of the PC's
// (Shift alone, a character code page 437 lacks). dropped is set for such a
// character, so that the reader hears the bell.
std::optional<platform::KeyEvent> DecodeConsoleKey(const ConsoleKey& key, bool& dropped);

}  // namespace quire::console
