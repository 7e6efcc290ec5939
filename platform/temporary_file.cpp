// The record of the temporary file in progress: a plain buffer a signal
// handler may read at any moment, complete before it is marked held.
#include "platform/temporary_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quire::platform {

namespace {

struct TemporaryRecord {
    char path[TemporaryPathCapacity] = {};
    volatile sig_atomic_t held = 0;
};
TemporaryRecord Temporary;

}  // namespace

// Blocks the three signals, keeping the mask it replaces.
TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
}

// Puts the mask back; a signal that came meanwhile is taken now.
TerminationSignalsHeld::~TerminationSignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

// The path copied in whole before held is set.
void RecordTemporaryFile(const std::string& path) {
    const size_t length = std::min(path.size(), TemporaryPathCapacity - 1);
    std::memcpy(Temporary.path, path.data(), length);
    Temporary.path[length] = '\0';
    Temporary.held = 1;
}

// The buffer itself: it holds the path until the next record.
const char* RecordedTemporaryFile() { return Temporary.path; }

// Marks the record empty.
void ForgetTemporaryFile() { Temporary.held = 0; }

// Unlinks the recorded path, if any.
void RemoveTemporaryFileNow() {
    if (Temporary.held == 0) return;
    unlink(Temporary.path);
    Temporary.held = 0;
}

}  // namespace quire::platform
