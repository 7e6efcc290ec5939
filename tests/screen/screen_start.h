// A fresh start of the screen layer alone for its tests: the headless display
// reset and the grid, console, cursor and keyboard state at their start values.
#pragma once
#include "platform/headless/headless.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"

namespace quire::test {

// Resets the screen modules and initialises them as the program does at start.
inline void StartScreen(int rows = 25, bool colour = true) {
    headless::Reset(rows, colour);
    Video = {};
    Video.ScreenRows = rows;
    Console = {};
    SavedWindows = {};
    Keyboard = {};
    InitVideo();
    InitSavedWindows();
    InitKeyboard();
}

}  // namespace quire::test
