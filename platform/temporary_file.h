// The one temporary file in progress, recorded so that a handler of SIGINT,
// SIGTERM or SIGHUP can remove it before the program ends: a file written
// whole or not at all never leaves its temporary behind.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quire::platform {

// The longest path the record holds, its terminating NUL included.
inline constexpr size_t TemporaryPathCapacity = 4096;

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that a handler finds
// a temporary file recorded or none, never one made and not yet recorded.
struct TerminationSignalsHeld {
    sigset_t previous;
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;
};

// Records the path (shorter than TemporaryPathCapacity) as the temporary file
// in progress. Called with the signals held, right after the file is made.
void RecordTemporaryFile(const std::string& path);

// The path recorded last.
const char* RecordedTemporaryFile();

// Forgets the temporary file: it was renamed or removed. Called with the
// signals held, together with the rename or removal.
void ForgetTemporaryFile();

// Removes the recorded temporary file and forgets it; nothing but unlink, for
// signal handlers.
void RemoveTemporaryFileNow();

}  // namespace quire::platform
