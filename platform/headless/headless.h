// Controls of the headless backend, for tests: the display's size and kind, the
// keys a test scripts, and what the program wrote to the console.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"

namespace quire::headless {

// Thrown by WaitForKey when the script has no key left, so a test fails with
// this message instead of hanging.
struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("headless: the viewer waited for a key but the key script is empty") {}
};

// Thrown by EndProgram: the test catches it and looks at the exit code.
struct ProgramEnded {
    int exitCode;
};

// Starts afresh: no keys, 25 colour rows, nothing written, display closed.
void Reset(int rows = 25, bool colour = true);

// Appends scripted keys. typedAhead marks a key as already waiting while the
// viewer works (KeyWaiting answers true only for such a key).
void AddKey(uint8_t code, bool extended = false, bool typedAhead = false);
void AddKeys(std::string_view plainKeys);  // each byte one plain key
int PendingKeys();

// Scripts a change of the display's height: when the viewer reaches it in the
// key script, DisplayRows answers rows and the key is keys::Resize. typedAhead
// as for AddKey: the zero-time key test sees it while the viewer works.
void AddResize(int rows, bool typedAhead = false);

// What the viewer wrote with WriteConsoleLine, each line ended by '\n'.
const std::string& ConsoleOutput();

// Times the bell sounded since Reset.
int Bells();

// The texts of PauseAfterProgram, each line ended by '\n'.
const std::string& PausePrompts();

// Milliseconds spent in Pause since Reset.
int PausedMilliseconds();

// The last state handed to PresentScreen and whether the display is open.
bool DisplayOpen();
bool CursorVisible();

}  // namespace quire::headless
