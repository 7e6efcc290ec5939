// What the files of the console backend share among themselves: the console's
// handles, the glyph a byte shows as, the size followed after a resize, the
// restore the control handler makes, and the names the system takes as UTF-16.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire::console {

// The handles of standard input and output as found at the start.
HANDLE InputHandle();
HANDLE OutputHandle();

// The glyph a byte shows as: its code page 437 glyph, a character of the
// console's own (UTF-16, every glyph of the code page lies in one unit).
wchar_t ShownGlyph(uint8_t byte);

// The console window's width and height now.
void WindowSize(int& width, int& height);

// Follows the console's new size after a WINDOW_BUFFER_SIZE_EVENT: true when
// the window is at least 80x24, the rows answered by DisplayRows then and
// every cell drawn at the next present; false while it is smaller, with one
// centred line saying how large it must be.
bool FollowConsoleSize();

// Makes Ctrl-C, Ctrl-Break, closing the window and the end of the session give
// the console back first and remove a temporary file in progress.
void InstallControlHandler();

// Whether a child program has the console now: Ctrl-C and Ctrl-Break are then
// its own, not the viewer's.
void SetChildRunning(bool running);
bool ChildRunning();

// Gives the console back as it was found: its own screen buffer active, its
// modes and cursor as they were. Safe from the control handler's thread.
void RestoreConsoleNow();

// UTF-8 text (names and arguments as the viewer hands them over) as UTF-16,
// and back.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// The entries of a list separated by ";" (PATH, PATHEXT), empty ones left out.
std::vector<std::string> ListEntries(std::string_view list);

}  // namespace quire::console
