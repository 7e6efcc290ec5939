// The record of the temporary file in progress on Windows. The console's
// control handler runs on a thread of its own, so the record is held by a
// lock the handler takes too: it finds a temporary file recorded or none.
#include "platform/temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/windows/console.h"

namespace quire::platform {

namespace {

struct TemporaryRecord {
    char path[TemporaryPathCapacity] = {};
    wchar_t widePath[TemporaryPathCapacity] = {};  // the same, as the system takes it
    bool held = false;
};
TemporaryRecord Temporary;

// The lock a holder and the control handler share; the same thread may take
// it again. Made in place at the first use: a critical section may not be copied.
CRITICAL_SECTION& RecordLock() {
    static CRITICAL_SECTION lock;
    [[maybe_unused]] static const bool made = (InitializeCriticalSection(&lock), true);
    return lock;
}

}  // namespace

// Takes the lock; the mask of the POSIX form is not used.
TerminationSignalsHeld::TerminationSignalsHeld() : previous{} { EnterCriticalSection(&RecordLock()); }

TerminationSignalsHeld::~TerminationSignalsHeld() { LeaveCriticalSection(&RecordLock()); }

// The path copied in whole, in both forms, before held is set.
void RecordTemporaryFile(const std::string& path) {
    const size_t length = std::min(path.size(), TemporaryPathCapacity - 1);
    std::memcpy(Temporary.path, path.data(), length);
    Temporary.path[length] = '\0';
    const std::wstring wide = console::Wide(path);
    const size_t wideLength = std::min(wide.size(), TemporaryPathCapacity - 1);
    std::wmemcpy(Temporary.widePath, wide.data(), wideLength);
    Temporary.widePath[wideLength] = L'\0';
    Temporary.held = true;
}

const char* RecordedTemporaryFile() { return Temporary.path; }

void ForgetTemporaryFile() { Temporary.held = false; }

// Deletes the recorded path, if any, under the lock.
void RemoveTemporaryFileNow() {
    const TerminationSignalsHeld held;
    if (!Temporary.held) return;
    DeleteFileW(Temporary.widePath);
    Temporary.held = false;
}

}  // namespace quire::platform
