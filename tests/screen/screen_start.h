// A fresh start for the screen layer's tests: every module at its start values
// on a one-line manuscript, then the screen modules initialised as the program
// does at start (so a monochrome display gets its cursor and field colour), and
// the shape of the visible cursor on each kind of display.
#pragma once
#include <vector>

#include "platform/headless/headless.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/support/support.h"

namespace quire::test {

// Resets every module on a rows x 80 display, in colour or not.
inline void StartScreen(int rows = 25, bool colour = true) {
    static const std::vector<uint8_t> areas = BuildAreas(TextManuscript({"x"}));
    FreshStart(areas, rows, colour);
    InitVideo();
    InitSavedWindows();
    InitKeyboard();
}

// The scan lines of the visible cursor on a colour and a monochrome display.
struct CursorShape {
    bool colour;
    uint8_t startLine, endLine;
};
inline constexpr CursorShape VisibleCursorShapes[] = {{true, 6, 7}, {false, 12, 13}};

}  // namespace quire::test
