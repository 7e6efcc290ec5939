// The process's own ends and its children: plain console text before the
// display is set up or after it is given back, the end of the program with an
// exit code, and other programs found, started and waited for.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quire::platform {

// Writes a line of plain text (code page 437 shown as its glyphs) to standard output.
void WriteConsoleLine(std::string_view text);

// The exit code of the run-time's stop when memory runs out.
inline constexpr int OutOfMemoryExit = 203;

// The exit code of a terminal or console that is gone, as after SIGHUP.
inline constexpr int HangUpExit = 129;

// Ends the program: the display is given back if it is still open.
[[noreturn]] void EndProgram(int exitCode);

// A program looked for by its name: the path to start it by, or why there is
// none (ENOENT nothing of the name, EACCES only files that may not be run).
struct FoundProgram {
    std::string path;
    int error = 0;
};

// Finds a program. A name with a "/" is a path; any other name is looked for
// in the directories PATH names, the current directory only when PATH names
// it. A directory of the name does not count.
FoundProgram FindProgram(const std::string& name);

// Starts the program at path with its arguments (the first its own name),
// with the viewer's environment and standard streams, and waits for it to end.
// The viewer ignores SIGINT and SIGQUIT meanwhile; the child gets every signal
// at its default; the terminal's foreground process group is the viewer's
// again afterwards. Returns 0 when it started, else the errno of the start.
int RunProgram(const std::string& path, const std::vector<std::string>& arguments);

// With the display given back after a child program: shows text centred on
// the next-to-last row of the terminal as the child left it, yellow on black,
// and waits for a key, which is not used.
void PauseAfterProgram(std::string_view text);

}  // namespace quire::platform
