// How the events of curses' get_wch become PC key codes: a pure mapping with no
// terminal behind it, so that it can be checked with a table. The reading of
// the keys and the lookup of the run-time codes live in keyboard.cpp.
#pragma once
#include <optional>

#include "platform/keyboard.h"

namespace quire::terminal {

// The curses codes of the keys whose codes terminfo assigns at run time (kLFT5
// and its kin), or 0 for a key the terminal does not have.
struct RuntimeKeyCodes {
    int ctrlLeft = 0, ctrlRight = 0, ctrlEnd = 0, ctrlPgDn = 0, ctrlHome = 0, ctrlPgUp = 0;
};

// One event of get_wch: a function-key code (KEY_CODE_YES) or a character.
struct CursesKey {
    bool isKeyCode = false;
    int value = 0;
};

// The PC key of one event, or nothing for an event without one (an unknown
// function key, a character code page 437 lacks, KEY_RESIZE).
std::optional<platform::KeyEvent> KeyFromCurses(const CursesKey& event, const RuntimeKeyCodes& codes);

// True when the key that came at once after an Esc opens a terminal's escape
// sequence ("[" or "O"): curses gives back, byte by byte, the sequences of keys
// its terminal description lacks (Shift-F2 under TERM=screen).
bool OpensSequence(const platform::KeyEvent& follower);

// True when an event inside such a sequence ends it: its final byte, or
// anything that cannot stand between the introducer and the final byte.
bool EndsSequence(const CursesKey& event);

// The Alt form of the key that came at once after an Esc (Esc then a letter is
// how a terminal sends Alt+letter), or nothing when the key has no Alt form.
std::optional<platform::KeyEvent> AltKey(const platform::KeyEvent& follower);

}  // namespace quire::terminal
