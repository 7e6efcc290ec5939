// The console: text written at the one cursor in a current attribute, stored
// into the grid through WriteAt, and the clearing of the whole screen.
#include "screen/console.h"

#include <algorithm>

#include "screen/video.h"

namespace quire {

ConsoleState Console;

// Sets the attribute the console writes in.
void SetTextAttribute(uint8_t attribute) { Console.TextAttribute = attribute; }

// The attribute the console writes in.
uint8_t TextAttribute() { return Console.TextAttribute; }

// Writes text at the cursor and moves the cursor behind it: past column 80 into
// the next row, but never off the screen (the screen does not scroll).
void ConsoleWrite(std::string_view text) {
    WriteAt(Console.column, Console.row, Console.TextAttribute, text);
    const long lastCell = static_cast<long>(std::max(Video.ScreenRows, 1)) * ScreenColumns - 1;
    const long behind = static_cast<long>(Console.row - 1) * ScreenColumns + (Console.column - 1) +
                        static_cast<long>(text.size());
    const long cell = std::clamp(behind, 0L, lastCell);
    Console.column = static_cast<int>(cell % ScreenColumns) + 1;
    Console.row = static_cast<int>(cell / ScreenColumns) + 1;
}

// Clears the whole screen in the current attribute; the cursor goes to (1, 1).
void ClearConsole() {
    std::fill_n(Video.grid.begin(), GridEnd(), platform::Cell{' ', Console.TextAttribute});
    Console.column = 1;
    Console.row = 1;
}

}  // namespace quire
