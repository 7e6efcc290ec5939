// Reading a source at once: the bound viewer held in an anonymous memory file,
// run from it on the current terminal, and gone with quire-bind.
#pragma once
#include <string>
#include <string_view>

namespace quire::bind {

// Holds the program in a memory file that no directory names, runs it with
// the source's base name as its name and the scheme (if any) as its argument
// on the current terminal, and waits for it. exitCode is the viewer's exit
// status, or 128 + the signal that ended it. False with error when the viewer
// cannot be held or started.
bool RunViewerFromMemory(std::string_view program, const std::string& source, const std::string& scheme,
                         int& exitCode, std::string& error);

// Sends the signal on to the running viewer; false when none runs. Safe in a
// signal handler.
bool ForwardToViewer(int sig);

}  // namespace quire::bind
