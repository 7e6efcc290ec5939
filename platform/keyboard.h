// Key events of the terminal turned into PC key codes: a plain character code,
// or the scan code of a function or cursor key with extended set.
#pragma once
#include <cstdint>

namespace quire::platform {

struct KeyEvent {
    uint8_t code = 0;
    bool extended = false;
};

// Waits for the next key; blocks without using the processor.
KeyEvent WaitForKey();

// True when a key is already waiting (a wait of zero time).
bool KeyWaiting();

// Waits the given number of milliseconds.
void Pause(int milliseconds);

}  // namespace quire::platform
