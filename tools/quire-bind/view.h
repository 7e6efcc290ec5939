// Reading a source at once: the bound viewer written to a private temporary
// file, run on the current terminal, and gone before quire-bind ends.
#pragma once
#include <string>
#include <string_view>

namespace quire::bind {

// Writes the program to a private file under $TMPDIR (or /tmp), runs it with
// the scheme (if any) as its argument on the current terminal, and waits for
// it. The file is removed as soon as the viewer has started. exitCode is the
// viewer's exit status, or 128 + the signal that ended it. False with error
// when the viewer cannot be written or started.
bool RunTemporaryViewer(std::string_view program, const std::string& scheme, int& exitCode,
                        std::string& error);

// Sends the signal on to the running viewer; false when none runs. Safe in a
// signal handler.
bool ForwardToViewer(int sig);

}  // namespace quire::bind
