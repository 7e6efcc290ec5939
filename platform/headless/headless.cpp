// The headless backend for tests: a display that only remembers what it was
// handed, keys from a script, a console that collects its lines, pauses that
// only count, and an end of program that throws for the test to catch.
#include "platform/headless/headless.h"

#include <deque>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace quire::headless {

namespace {

// One scripted key, and whether it counts as typed ahead (already waiting).
struct ScriptedKey {
    platform::KeyEvent event;
    bool typedAhead = false;
    int rows = 0;  // for a scripted resize, the new height
};

// Everything the backend remembers between two Resets.
struct HeadlessState {
    std::deque<ScriptedKey> keys;
    std::string consoleOutput;
    std::string pausePrompts;
    int pausedMilliseconds = 0;
    int bells = 0;
    int rows = 25;
    bool colour = true;
    bool displayOpen = false;
    bool cursorVisible = false;
};
HeadlessState Headless;

}  // namespace

// Starts afresh with a display of rows rows, in colour or not, and no keys.
void Reset(int rows, bool colour) {
    Headless = {};
    Headless.rows = rows;
    Headless.colour = colour;
}

// Appends one scripted key.
void AddKey(uint8_t code, bool extended, bool typedAhead) {
    Headless.keys.push_back({{code, extended}, typedAhead});
}

// Appends a resize to rows rows.
void AddResize(int rows, bool typedAhead) {
    Headless.keys.push_back({{keys::Resize, true}, typedAhead, rows});
}

// Appends each byte as one plain key.
void AddKeys(std::string_view plainKeys) {
    for (char c : plainKeys) AddKey(static_cast<uint8_t>(c));
}

// Keys not yet read.
int PendingKeys() { return static_cast<int>(Headless.keys.size()); }

// The lines written with WriteConsoleLine.
const std::string& ConsoleOutput() { return Headless.consoleOutput; }

// Times the bell sounded.
int Bells() { return Headless.bells; }

// The prompts shown after child programs.
const std::string& PausePrompts() { return Headless.pausePrompts; }

// Milliseconds spent in Pause.
int PausedMilliseconds() { return Headless.pausedMilliseconds; }

// Whether the display is open.
bool DisplayOpen() { return Headless.displayOpen; }

// Whether the cursor was visible at the last PresentScreen.
bool CursorVisible() { return Headless.cursorVisible; }

}  // namespace quire::headless

namespace quire::platform {

using headless::Headless;

// Opens the display of the size and kind given to Reset; never fails.
bool OpenDisplay(std::string&) {
    Headless.displayOpen = true;
    return true;
}

// The rows given to Reset.
int DisplayRows() { return Headless.rows; }

// The colour given to Reset.
bool DisplayHasColour() { return Headless.colour; }

// Remembers the cursor's visibility; the grid itself stays with screen/.
void PresentScreen(const Cell*, int, int, int, bool cursorVisible) { Headless.cursorVisible = cursorVisible; }

// Counts the bell.
void SoundBell() { ++Headless.bells; }

// Closes the display.
void CloseDisplay() { Headless.displayOpen = false; }

// The next scripted key; an empty script throws OutOfKeys instead of hanging.
KeyEvent WaitForKey() {
    if (Headless.keys.empty()) throw headless::OutOfKeys();
    const headless::ScriptedKey next = Headless.keys.front();
    Headless.keys.pop_front();
    if (next.rows != 0) Headless.rows = next.rows;
    const KeyEvent key = next.event;
    return key;
}

// True only when the next scripted key was typed ahead.
bool KeyWaiting() { return !Headless.keys.empty() && Headless.keys.front().typedAhead; }

// The headless script reads ahead what it types ahead.
bool KeyReadAhead() { return KeyWaiting(); }

// Counts the milliseconds instead of sleeping.
void Pause(int milliseconds) { Headless.pausedMilliseconds += milliseconds; }

// Collects the line for ConsoleOutput.
void WriteConsoleLine(std::string_view text) {
    Headless.consoleOutput += text;
    Headless.consoleOutput += '\n';
}

// Notes the prompt and takes the next scripted key that is not a resize.
void PauseAfterProgram(std::string_view text) {
    Headless.pausePrompts += text;
    Headless.pausePrompts += '\n';
    KeyEvent key;
    do {
        key = WaitForKey();
    } while (key.extended && key.code == keys::Resize);
}

// Closes the display and throws ProgramEnded with the exit code.
void EndProgram(int exitCode) {
    CloseDisplay();
    throw headless::ProgramEnded{exitCode};
}

}  // namespace quire::platform
