// Output files on Windows, written whole or not at all: a file on a disk goes
// to a temporary in the same folder, which replaces it (ReplaceFileW, else
// MoveFileExW) at the normal end; a device (LPT1, NUL) is written directly.
// Names come as UTF-8 and go to the system as UTF-16; the text comes as its
// glyphs' UTF-8 already (the console always takes UTF-8), its lines ending
// in CR LF.
// The buffer and the ends of the file are platform/output_buffer.cpp's.
#include "platform/output_file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/output_file_system.h"
#include "platform/temporary_file.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

// The handle behind a descriptor of the run-time.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor of the run-time for a handle it then owns; -1 (the handle
// closed) when it gives none.
int DescriptorOf(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// The folder part of a path with its separator, empty for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Makes the temporary beside the target under a name no file has yet,
// recorded for the control handler.
bool OpenTemporary(OutputFile& file) {
    const std::string folder = FolderOf(file.target);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + ".quire-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64() % 100000 + attempt);
        if (name.size() >= TemporaryPathCapacity) return false;
        const TerminationSignalsHeld held;
        // FILE_SHARE_DELETE: the control handler may delete it while it is
        // open; it goes when the handle is closed at the exit.
        const HANDLE handle = CreateFileW(console::Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        file.fd = DescriptorOf(handle);
        if (file.fd < 0) {
            DeleteFileW(console::Wide(name).c_str());
            return false;
        }
        RecordTemporaryFile(name);
        file.temporary = name;
        return true;
    }
    return false;
}

// Opens an existing target for writing without changing it: a handle on a
// disk file, or on a device; INVALID_HANDLE_VALUE when it may not be written.
HANDLE OpenExisting(const std::string& path) {
    return CreateFileW(console::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Anything at all at the path, a device name among them.
bool PathExists(const std::string& path) {
    return GetFileAttributesW(console::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A device (LPT1, NUL), directly; a disk file, or none yet, through a
// temporary. A folder, or an existing file the reader may not write, cannot
// be created.
bool CreateOutputFile(OutputFile& file, const std::string& path, StopTest stopWanted) {
    file = {};
    file.stopWanted = stopWanted;
    file.target = path;
    if (path.empty()) return false;
    const HANDLE existing = OpenExisting(path);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            file.fd = DescriptorOf(existing);
            return file.fd >= 0;
        }
        CloseHandle(existing);
        file.replacing = true;
        return OpenTemporary(file);
    }
    const DWORD attributes = GetFileAttributesW(console::Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    return OpenTemporary(file);
}

// The line end of a text file on Windows.
const std::string_view TextLineEnd = "\r\n";

// Closes the descriptor; false when the close reports a failure.
bool CloseOutputDescriptor(OutputFile& file) {
    const bool closed = file.fd < 0 || _close(file.fd) == 0;
    file.fd = -1;
    return closed;
}

// FlushFileBuffers: the data on the disk before the temporary takes the
// target's place.
bool SyncOutputToDisk(const OutputFile& file) { return FlushFileBuffers(HandleOf(file.fd)) != 0; }

// Removes the temporary, if there is one.
void RemoveTemporary(OutputFile& file) {
    const TerminationSignalsHeld held;
    if (!file.temporary.empty()) DeleteFileW(console::Wide(file.temporary).c_str());
    ForgetTemporaryFile();
    file.temporary.clear();
}

// Puts the temporary in the target's place: ReplaceFileW keeps an earlier
// file's attributes and security, MoveFileExW serves where it cannot (no
// earlier file, or a file system without it). True when it is no temporary any more.
bool RenameTemporary(OutputFile& file) {
    const TerminationSignalsHeld held;
    const std::wstring target = console::Wide(file.target), temporary = console::Wide(file.temporary);
    const bool replaced =
        (file.replacing && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) return false;
    ForgetTemporaryFile();
    file.temporary.clear();
    return true;
}

// Opens an existing path (a device or file) for writing; flags are the
// run-time's _O_ ones, _O_APPEND to write at the end. Nothing waits on Windows
// for a reader at the open.
int OpenWithoutWaiting(const char* path, int flags) {
    const HANDLE handle = OpenExisting(path);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    if ((flags & _O_APPEND) != 0) SetFilePointer(handle, 0, nullptr, FILE_END);
    return DescriptorOf(handle);
}

// WriteFile until every byte is taken. It waits until the file, device or
// spooler takes them, so no key is asked about meanwhile: a write here ends
// written or failed, never stopped.
WriteEnd WriteUnlessStopped(int fd, std::string_view bytes, StopTest) {
    const HANDLE handle = HandleOf(fd);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return WriteEnd::Failed;
        bytes.remove_prefix(written);
    }
    return WriteEnd::Written;
}

}  // namespace quire::platform
