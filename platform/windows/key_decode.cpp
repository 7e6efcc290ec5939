// The PC key codes of console key events. The console reports the PC's own
// scan codes, so an extended key's code is its scan code, moved as the PC's
// BIOS moves it for Shift, Ctrl and Alt; a character is a plain key in code
// page 437, and Alt with a letter is the letter's scan code, extended.
#include "platform/windows/key_decode.h"

#include <array>

#include "platform/cp437.h"

namespace quire::console {

namespace {

constexpr uint8_t F1 = 0x3B, F10 = 0x44, F11 = 0x57, F12 = 0x58;

// The codes of the cursor keys (scan codes 47h to 53h) with Ctrl, as the PC's
// BIOS gives them; 0 where it gives none (the keypad's minus and plus).
constexpr std::array<uint8_t, 13> CtrlCursorCodes = {0x77, 0x8D, 0x84, 0,    0x73, 0x8F, 0x74,
                                                     0,    0x75, 0x91, 0x76, 0x92, 0x93};

// The code of a function key: F1-F10 3Bh-44h, with Shift 54h-5Dh, Ctrl 5Eh-67h,
// Alt 68h-71h; F11 and F12 85h and 86h, then 87h-8Ch for the three states.
uint8_t FunctionKeyCode(uint8_t scanCode, const ConsoleKey& key) {
    if (scanCode >= F1 && scanCode <= F10) {
        const uint8_t n = scanCode - F1;
        if (key.alt) return 0x68 + n;
        if (key.ctrl) return 0x5E + n;
        if (key.shift) return 0x54 + n;
        return scanCode;
    }
    const uint8_t n = scanCode - F11;
    if (key.alt) return 0x8B + n;
    if (key.ctrl) return 0x89 + n;
    if (key.shift) return 0x87 + n;
    return 0x85 + n;
}

// The extended key of a scan code with no character, or 0 when it is none
// (a Shift, Ctrl or Alt key alone, Caps Lock and their like).
uint8_t ExtendedCode(const ConsoleKey& key) {
    const uint8_t scan = key.scanCode;
    if ((scan >= F1 && scan <= F10) || scan == F11 || scan == F12) return FunctionKeyCode(scan, key);
    if (scan < 0x47 || scan > 0x53) return 0;
    if (key.ctrl) return CtrlCursorCodes[scan - 0x47];
    if (key.alt) return static_cast<uint8_t>(scan + 0x50);  // Alt with a cursor key: 97h-A3h
    return scan == 0x4A || scan == 0x4E ? 0 : scan;         // the keypad's minus and plus are characters
}

// The character of a key the PC gives one for, when the console gives the key
// without it (wine gives Esc so): Esc, Backspace, Tab, Enter; 0 for others.
uint8_t CharacterOfKey(uint8_t scanCode) {
    switch (scanCode) {
        case 0x01: return keys::Esc;
        case 0x0E: return keys::Backspace;
        case 0x0F: return keys::Tab;
        case 0x1C: return keys::Enter;
        default: return 0;
    }
}

}  // namespace

// Alt with a character is the key's scan code (Alt-C 2Eh), unless Ctrl is held
// too: Ctrl and Alt together are AltGr, which types characters.
std::optional<platform::KeyEvent> DecodeConsoleKey(const ConsoleKey& key, bool& dropped) {
    if (key.character != 0) {
        if (key.alt && !key.ctrl && key.scanCode != 0) return platform::KeyEvent{key.scanCode, true};
        if (key.character == u'\t' && key.shift) return platform::KeyEvent{keys::ShiftTab, true};
        const int code = key.character < 0x80 ? key.character : platform::Cp437FromUnicode(key.character);
        if (code < 0) {
            dropped = true;
            return std::nullopt;
        }
        return platform::KeyEvent{static_cast<uint8_t>(code), false};
    }
    if (const uint8_t character = CharacterOfKey(key.scanCode); character != 0) {
        if (character == keys::Tab && key.shift) return platform::KeyEvent{keys::ShiftTab, true};
        return platform::KeyEvent{character, false};
    }
    const uint8_t code = ExtendedCode(key);
    if (code == 0) return std::nullopt;
    return platform::KeyEvent{code, true};
}

}  // namespace quire::console
