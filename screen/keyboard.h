// The only way the viewer reads keys and lets the reader type a line: command
// keys with their extended flag, the single-line field editor and its prompt.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace quire {

struct KeyboardState {
    bool ExtendedKey = false;
    bool InsertMode = true;
    bool MonochromeDisplay = false;
};
extern KeyboardState Keyboard;

void InitKeyboard();
uint8_t ReadCommandKey();
bool IsResize(uint8_t code);
// Reads the next key that is not a resize; each resize met on the way first
// runs draw, which shows the caller's whole screen again at the new size.
uint8_t ReadKeyRedrawing(const std::function<void()>& draw);
// True when a key is waiting and it is Esc; a resize runs redraw (the
// caller's screen at the new size), another waiting key is read and dropped.
bool EscTyped(const std::function<void()>& redraw);
// Shows the screen, then waits the given number of milliseconds.
void PauseFor(int milliseconds);
std::string UpperCaseText(std::string_view text);
uint8_t FieldColour();
// Draws, after a resize, the screen around a field at the new size and returns
// the row the field stands on now. Without one the field stays where it is.
using FieldRedraw = std::function<int()>;
std::string EditField(int x, int y, int maxLength, std::string_view initial, uint8_t& termKey,
                      const FieldRedraw& redraw = {});
void PromptField(int x, int y, int maxLength, std::string_view prompt, std::string& value, uint8_t& termKey,
                 const FieldRedraw& redraw = {});

}  // namespace quire
