// What the files of the terminal backend share among themselves: the glyph a
// byte shows as, the size followed after the terminal changed it, the key
// table, and the signal handlers and the restore they make.
#pragma once
#include <cstdint>

namespace quire::terminal {

// The glyph a byte shows as: its code page 437 glyph in Unicode, or its plain
// ASCII stand-in when the locale is not UTF-8.
wchar_t ShownGlyph(uint8_t byte, bool utf8);

// Follows the terminal's new size: true when it is at least 80x24, the rows
// answered by DisplayRows then and every cell drawn at the next present; false
// while it is smaller, with the line of ShowSizeNeeded shown.
bool FollowTerminalSize();

// Shows one centred line saying how large the terminal must be (it is width
// x height now); the next present draws everything again.
void ShowSizeNeeded(int width, int height);

// Makes the next key wait follow the terminal's size as after SIGWINCH.
void FollowSizeAtNextWait();

// Sets the terminal's modes again and makes the next present draw the whole
// screen afresh (after SIGCONT from a stop the viewer did not make).
void TakeTerminalAgain();

// Starts following the terminal's size and SIGTSTP; the table of its key
// sequences is built from its description at the first key wait, after the
// first screen. Needs the terminal description set up.
void LookUpKeyCodes();

// Makes termination signals and crashes give the terminal back first. Runs
// before the terminal's modes are changed, which it keeps for the restore.
void InstallSignalHandlers();

// Keeps the terminal's modes as they are, for the restore.
void SaveTerminalModes();

// Gives the terminal back as it was found, from a signal handler: async-signal
// safe (write(2) of bytes made at open, tcsetattr of the saved modes).
void RestoreTerminalNow();

}  // namespace quire::terminal
