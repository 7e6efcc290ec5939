// Key events of the terminal turned into PC key codes: a plain character code,
// or the scan code of a function or cursor key with extended set; the codes
// the viewer names, shared by the backends and everything above them.
#pragma once
#include <cstdint>

namespace quire::platform {

struct KeyEvent {
    uint8_t code = 0;
    bool extended = false;
};

// Waits for the next key; blocks without using the processor.
KeyEvent WaitForKey();

// True when a key is already waiting (a wait of zero time).
bool KeyWaiting();

// True when a key already read waits to be taken: keys that came together,
// as a paste or a burst does. Costs no system call, so a frame may ask it.
bool KeyReadAhead();

// Waits the given number of milliseconds.
void Pause(int milliseconds);

}  // namespace quire::platform

namespace quire {

// Codes of the keys the editor and the viewer act on: the character codes of
// plain keys (up to Esc), the scan codes of extended ones.
namespace keys {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
inline constexpr uint8_t ShiftTab = 0x0F, AltC = 0x2E, F1 = 0x3B, F10 = 0x44;
inline constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
inline constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
inline constexpr uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76;
inline constexpr uint8_t CtrlHome = 0x77, CtrlPgUp = 0x84;
// Extended, from the backend: the terminal changed its size (DisplayRows has
// the new height). No PC key has this scan code.
inline constexpr uint8_t Resize = 0xFF;
}  // namespace keys

// a..z to A..Z, every other byte unchanged.
constexpr uint8_t UpperCaseKey(uint8_t code) { return code >= 'a' && code <= 'z' ? code - 32 : code; }

}  // namespace quire
