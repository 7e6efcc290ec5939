// The console: text written at a cursor in a current attribute, into the same
// grid as every other writer. Plain lines before the display is set up and
// after it is given back go through platform::WriteConsoleLine instead.
#pragma once
#include <cstdint>
#include <string_view>

namespace quire {

struct ConsoleState {
    int column = 1;  // cursor, 1-based, on the whole screen
    int row = 1;
    uint8_t TextAttribute = 0x07;
};
extern ConsoleState Console;

void SetTextAttribute(uint8_t attribute);
uint8_t TextAttribute();

// Writes text at the cursor in the current attribute; the cursor moves behind it.
void ConsoleWrite(std::string_view text);

// Clears the whole screen in the current attribute; the cursor goes to (1, 1).
void ClearConsole();

}  // namespace quire
