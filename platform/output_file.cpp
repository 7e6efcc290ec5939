// Output files written whole or not at all: a regular file goes to a temporary
// beside it and is renamed over it at the normal end, so that a cancel or a
// failed write never costs the text an earlier file held; devices and FIFOs
// are written directly. The temporary is recorded, so that a termination
// signal removes it too. Shared by both backends: it needs no terminal.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/temporary_file.h"

namespace quire::platform {

namespace {

// The mode a new file gets: read and write for all, less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The directory part of a path with its slash, empty for a bare name.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Opens a device or FIFO for writing.
bool OpenDirect(OutputFile& file) {
    file.fd = OpenWithoutWaiting(file.target.c_str(), O_TRUNC);
    return file.fd >= 0;
}

// Makes the temporary beside the target, recorded for the signal handlers; it
// takes the mode the file ends up with.
bool OpenTemporary(OutputFile& file) {
    std::string name = DirectoryOf(file.target) + ".quire-XXXXXX";
    if (name.size() >= TemporaryPathCapacity) return false;
    const TerminationSignalsHeld held;
    file.fd = mkostemp(name.data(), O_CLOEXEC);
    if (file.fd < 0) return false;
    RecordTemporaryFile(name);
    file.temporary = name;
    fchmod(file.fd, file.mode);
    return true;
}

// Writes out what the buffer holds; false (and failed) when that fails.
bool FlushBuffer(OutputFile& file) {
    if (!file.failed && !file.buffer.empty() && !WriteAll(file.fd, file.buffer)) file.failed = true;
    file.buffer.clear();
    return !file.failed;
}

// Closes the descriptor; false when the close reports a failure.
bool CloseDescriptor(OutputFile& file) {
    const bool closed = file.fd < 0 || close(file.fd) == 0;
    file.fd = -1;
    return closed;
}

// Removes the temporary, if there is one.
void RemoveTemporary(OutputFile& file) {
    const TerminationSignalsHeld held;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    ForgetTemporaryFile();
    file.temporary.clear();
}

// Renames the temporary over the target; true when it is no temporary any more.
bool RenameTemporary(OutputFile& file) {
    const TerminationSignalsHeld held;
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) return false;
    ForgetTemporaryFile();
    file.temporary.clear();
    return true;
}

}  // namespace

// lstat, so that a link that leads nowhere counts too.
bool PathExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// A regular file (or none yet) through a temporary; anything else that can be
// written, directly. A directory, or an existing file the reader may not
// write, cannot be created.
bool CreateOutputFile(OutputFile& file, const std::string& path) {
    file = {};
    file.target = path;
    if (path.empty()) return false;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return false;
        file.mode = NewFileMode();
        return OpenTemporary(file);
    }
    if (S_ISDIR(status.st_mode)) return false;
    if (!S_ISREG(status.st_mode)) return OpenDirect(file);
    if (access(path.c_str(), W_OK) != 0) return false;
    std::error_code error;
    file.target = std::filesystem::canonical(path, error).string();  // a link keeps leading to the file
    if (error) return false;
    file.replacing = true;
    file.mode = status.st_mode & 07777;
    if (!OpenTemporary(file)) return false;
    // The group on its own first: a member of the file's group may keep it
    // where only root may give the file back to its owner, and a shared file
    // must not shut its group out. A refusal leaves what the writer may give.
    [[maybe_unused]] const int grouped = fchown(file.fd, static_cast<uid_t>(-1), status.st_gid);
    [[maybe_unused]] const int owned = fchown(file.fd, status.st_uid, static_cast<gid_t>(-1));
    return true;
}

// Collects bytes and writes each full buffer out.
bool WriteOutput(OutputFile& file, std::string_view bytes) {
    while (!file.failed && !bytes.empty()) {
        const size_t room = OutputBufferSize - file.buffer.size();
        file.buffer.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (file.buffer.size() == OutputBufferSize) FlushBuffer(file);
    }
    return !file.failed;
}

// The last buffer, fsync and close all count: a failure of any is a failed
// write, so a short text on a full disk is never reported as saved.
bool CloseOutputFile(OutputFile& file) {
    bool written = FlushBuffer(file);
    if (written && !file.temporary.empty() && fsync(file.fd) != 0) written = false;
    if (!CloseDescriptor(file)) written = false;
    if (!written) {
        file.failed = true;
        FinishAfterFailure(file);
        return false;
    }
    if (!file.temporary.empty() && !RenameTemporary(file)) {
        RemoveTemporary(file);
        return false;
    }
    return true;
}

// An earlier file wins over a part of the new text; with none, the part stays.
void FinishAfterFailure(OutputFile& file) {
    CloseDescriptor(file);
    if (file.temporary.empty()) return;
    if (file.replacing || !RenameTemporary(file)) RemoveTemporary(file);
}

// Nothing of the cancelled text stays, and nothing earlier is touched.
void AbandonOutputFile(OutputFile& file) {
    CloseDescriptor(file);
    RemoveTemporary(file);
}

// Non-blocking only for the open itself.
int OpenWithoutWaiting(const char* path, int flags) {
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | flags);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// SIGPIPE is held back while writing, and one it raised is taken away, so a
// FIFO or device whose reader is gone gives EPIPE like any failed write.
bool WriteAll(int fd, std::string_view bytes) {
    sigset_t brokenPipe, previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    bool written = true;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno == EPIPE && !alreadyPending) {
                const timespec noWait{0, 0};
                sigtimedwait(&brokenPipe, nullptr, &noWait);
            }
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

}  // namespace quire::platform
