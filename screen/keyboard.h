// The only way the viewer reads keys and lets the reader type a line: command
// keys with their extended flag, the single-line field editor and its prompt.
#pragma once
#include <cstdint>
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
// True when a key is waiting and it is Esc; another waiting key is read and dropped.
bool EscTyped();
// Shows the screen, then waits the given number of milliseconds.
void PauseFor(int milliseconds);
std::string UpperCaseText(std::string_view text);
uint8_t FieldColour();
std::string EditField(int x, int y, int maxLength, std::string_view initial, uint8_t& termKey);
void PromptField(int x, int y, int maxLength, std::string_view prompt, std::string& value, uint8_t& termKey);

}  // namespace quire
