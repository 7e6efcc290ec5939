// Reading keys from the console: ReadConsoleInputW after a WaitForSingleObject
// on the input handle (no processor use while no key comes), each key event
// decoded by key_decode, a change of the window's size as keys::Resize, and
// the hold while the window is smaller than the viewer needs.
#include "platform/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/windows/console.h"
#include "platform/windows/key_decode.h"

namespace quire::platform {

namespace {

constexpr DWORD ReadCount = 128;  // input records taken in one read

struct ConsoleKeyboard {
    std::deque<KeyEvent> pending;  // decoded and not yet delivered
    bool resized = false;          // a WINDOW_BUFFER_SIZE_EVENT came
};
ConsoleKeyboard Keys;

// The key of a key-down event, once for each repeat; a character code page
// 437 lacks rings the bell instead.
void TakeKeyEvent(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown) return;
    const DWORD state = event.dwControlKeyState;
    const console::ConsoleKey key{static_cast<char16_t>(event.uChar.UnicodeChar),
                                  static_cast<uint8_t>(event.wVirtualScanCode), (state & SHIFT_PRESSED) != 0,
                                  (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                                  (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
    bool dropped = false;
    const auto decoded = console::DecodeConsoleKey(key, dropped);
    if (dropped) SoundBell();
    if (!decoded) return;
    for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) Keys.pending.push_back(*decoded);
}

// Reads the records the console holds and takes their keys and resizes;
// focus, menu and mouse events are passed over.
void ReadInput() {
    INPUT_RECORD records[ReadCount];
    DWORD count = 0;
    if (!ReadConsoleInputW(console::InputHandle(), records, ReadCount, &count)) EndProgram(HangUpExit);
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT) TakeKeyEvent(records[i].Event.KeyEvent);
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) Keys.resized = true;
    }
}

// Waits at most milliseconds (INFINITE: as long as it takes) for input; true
// when the console holds some.
bool WaitForInput(DWORD milliseconds) {
    return WaitForSingleObject(console::InputHandle(), milliseconds) == WAIT_OBJECT_0;
}

// After a resize: a window smaller than 80x24 shows the size needed until it
// is large enough again; then one Resize goes before the keys waiting (a
// Resize still waiting is not repeated).
void FollowSize() {
    if (!Keys.resized) return;
    Keys.resized = false;
    while (!console::FollowConsoleSize()) {
        while (!Keys.resized) {
            WaitForInput(INFINITE);
            ReadInput();
        }
        Keys.resized = false;
    }
    std::erase_if(Keys.pending, [](const KeyEvent& key) { return key.extended && key.code == keys::Resize; });
    Keys.pending.push_front({keys::Resize, true});
}

}  // namespace

// The next key: one decoded already, or the next the console sends.
KeyEvent WaitForKey() {
    for (;;) {
        FollowSize();
        if (!Keys.pending.empty()) {
            const KeyEvent key = Keys.pending.front();
            Keys.pending.pop_front();
            return key;
        }
        WaitForInput(INFINITE);
        ReadInput();
    }
}

// Reads ahead without waiting: true when a key has come. Input that holds no
// key (a key's release, a change of focus) is read and passed over.
bool KeyWaiting() {
    while (Keys.pending.empty() && !Keys.resized && WaitForInput(0)) ReadInput();
    FollowSize();
    return !Keys.pending.empty();
}

// Keys decoded from the last read and not yet taken.
bool KeyReadAhead() { return !Keys.pending.empty(); }

// Sleeps; keys typed meanwhile wait in the console.
void Pause(int milliseconds) { Sleep(static_cast<DWORD>(std::max(milliseconds, 0))); }

}  // namespace quire::platform
