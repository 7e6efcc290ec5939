// The terminal's side of the screen: it shows the cell grid that screen/ owns
// and answers what kind of display it is. One backend is linked in:
// platform/terminal (terminfo) for the real program, platform/windows for the
// Windows console (quire.exe), platform/headless for tests.
#pragma once
#include <cstdint>
#include <string>

namespace quire::platform {

// One cell of the screen grid: a code page 437 character and its PC attribute.
struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
};

// Takes over the terminal. On failure (no terminal, or one smaller than 80x24)
// returns false and sets error to one line for standard error; the terminal is
// left as it was.
bool OpenDisplay(std::string& error);

// Rows the display has now (24 to 255): at open, and after each keys::Resize
// the backend delivers, the terminal's new height.
int DisplayRows();

// True when the display shows colours: the terminal has them and NO_COLOR is
// unset or empty.
bool DisplayHasColour();

// Brings the terminal up to date with the grid (rows x 80 cells, row after row)
// and the cursor (1-based column and row). Only what changed is sent.
void PresentScreen(const Cell* cells, int rows, int cursorColumn, int cursorRow, bool cursorVisible);

// Sounds the terminal's bell.
void SoundBell();

// Gives the terminal back as it was found (for the end, or for a child program:
// OpenDisplay takes it again and the next present draws everything). Safe to
// call when not open.
void CloseDisplay();

}  // namespace quire::platform
