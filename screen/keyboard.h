// The only way the viewer reads keys and lets the reader type a line: command
// keys with their extended flag, the single-line field editor and its prompt.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct KeyboardState {
    bool ExtendedKey = false;
    bool InsertMode = true;
    bool MonochromeDisplay = false;
};
extern KeyboardState Keyboard;

// Codes of the keys the editor and the viewer act on: the character codes of
// plain keys (up to Esc), the scan codes of extended ones.
namespace keys {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
inline constexpr uint8_t ShiftTab = 0x0F, AltC = 0x2E, F1 = 0x3B, F10 = 0x44;
inline constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
inline constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
inline constexpr uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76;
inline constexpr uint8_t CtrlHome = 0x77, CtrlPgUp = 0x84;
}  // namespace keys

void InitKeyboard();
uint8_t ReadCommandKey();
// Shows the screen, then waits the given number of milliseconds.
void PauseFor(int milliseconds);
// a..z to A..Z, every other byte unchanged.
constexpr uint8_t UpperCaseKey(uint8_t code) { return code >= 'a' && code <= 'z' ? code - 32 : code; }
std::string UpperCaseText(std::string_view text);
uint8_t FieldColour();
std::string EditField(int x, int y, int maxLength, std::string_view initial, uint8_t& termKey);
void PromptField(int x, int y, int maxLength, std::string_view prompt, std::string& value, uint8_t& termKey);

}  // namespace quire
