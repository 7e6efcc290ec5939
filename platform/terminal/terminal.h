// What the files of the terminal backend share among themselves: the glyph a
// byte shows as, the size followed after the terminal changed it, the key codes
// looked up at start and the signal handlers that give the terminal back.
#pragma once
#include <cstdint>

namespace quire::terminal {

// The glyph a byte shows as: its code page 437 glyph in Unicode, or its plain
// ASCII stand-in when the locale is not UTF-8.
wchar_t ShownGlyph(uint8_t byte, bool utf8);

// True when the locale's character set is UTF-8, so that glyphs can be shown.
bool LocaleIsUtf8();

// Follows the terminal's new size once curses has taken it: true when it is
// at least 80x24, the rows answered by DisplayRows then and every cell drawn at
// the next present; false while it is smaller, with one centred line shown that
// says the size needed.
bool FollowTerminalSize();

// Finds the run-time codes of the Ctrl cursor keys and teaches curses the
// common sequences the terminal description lacks. Needs curses started.
void LookUpKeyCodes();

// Makes termination signals and crashes give the terminal back first.
void InstallSignalHandlers();

}  // namespace quire::terminal
