// What the files of the terminal backend share among themselves: the glyph a
// byte shows as, the repaint after the terminal changed its size, the key codes
// looked up at start and the signal handlers that give the terminal back.
#pragma once
#include <cstdint>

namespace quire::terminal {

// The glyph a byte shows as: its code page 437 glyph in Unicode, or its plain
// ASCII stand-in when the locale is not UTF-8.
wchar_t ShownGlyph(uint8_t byte, bool utf8);

// True when the locale's character set is UTF-8, so that glyphs can be shown.
bool LocaleIsUtf8();

// Draws everything shown at the last present afresh (the terminal was resized).
void RepaintScreen();

// Finds the run-time codes of the Ctrl cursor keys and teaches curses the
// common sequences the terminal description lacks. Needs curses started.
void LookUpKeyCodes();

// Makes termination signals and crashes give the terminal back first.
void InstallSignalHandlers();

}  // namespace quire::terminal
