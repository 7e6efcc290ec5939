// The process's own ends: plain console text before the display is set up or
// after it is given back, and the end of the program with an exit code.
#pragma once
#include <string_view>

namespace quire::platform {

// Writes a line of plain text (code page 437 shown as its glyphs) to standard output.
void WriteConsoleLine(std::string_view text);

// The exit code of the run-time's stop when memory runs out.
inline constexpr int OutOfMemoryExit = 203;

// Ends the program: the display is given back if it is still open.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace quire::platform
