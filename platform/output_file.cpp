// Output files written whole or not at all: a regular file goes to a temporary
// beside it and is renamed over it at the normal end, so that a cancel or a
// failed write never costs the text an earlier file held (in place only where
// no temporary can be made); devices and FIFOs are written directly. The
// temporary is recorded, so that a termination signal removes it too. Every
// output's bytes go through one write that waits without blocking. The buffer
// and the ends of the file are platform/output_buffer.cpp's. Shared by both
// backends: it needs no terminal.
#include "platform/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/output_file_system.h"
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

// Links followed at the most, as the kernel follows them.
constexpr int LinkSteps = 40;

// Where the links at path lead: the first name on the way that is no link,
// whether or not anything is there yet; empty for a loop of links.
std::string LinkEnd(std::string path) {
    for (int step = 0; step < LinkSteps; ++step) {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target) return path;
        const std::string_view to(target, static_cast<size_t>(length));
        path = to.starts_with('/') ? std::string(to) : DirectoryOf(path) + std::string(to);
    }
    return {};
}

// True when the file is the running program: writing over it would lose the
// only copy of the manuscript it carries.
bool IsRunningProgram(const struct stat& status) {
    struct stat program;
    return stat("/proc/self/exe", &program) == 0 && program.st_dev == status.st_dev &&
           program.st_ino == status.st_ino;
}

// Opens a device or FIFO for writing.
bool OpenDirect(OutputFile& file) {
    file.fd = OpenWithoutWaiting(file.target.c_str(), O_TRUNC);
    return file.fd >= 0;
}

// Opens the earlier file itself, emptied, when no temporary can be made
// beside it: what is written goes straight into it.
bool OpenInPlace(OutputFile& file) {
    file.fd = OpenWithoutWaiting(file.target.c_str(), O_TRUNC | O_NOFOLLOW);
    struct stat status;
    if (file.fd >= 0 && fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode)) return true;
    CloseOutputDescriptor(file);
    return false;
}

// Gives the temporary the earlier file's group and owner. The group on its
// own first: a member of the file's group may keep it where only root may
// give the file back to its owner, and a shared file must not shut its group
// out. A refusal leaves what the writer may give.
void KeepOwnership(const OutputFile& file, const struct stat& earlier) {
    [[maybe_unused]] const int grouped = fchown(file.fd, static_cast<uid_t>(-1), earlier.st_gid);
    [[maybe_unused]] const int owned = fchown(file.fd, earlier.st_uid, static_cast<gid_t>(-1));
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

// A write stopped at EAGAIN waits here, on the output and on the keyboard
// (standard input, the terminal the viewer runs in), and looks up now and then
// in any case: a resize comes by signal, and the test backend's keys by no
// descriptor at all.
void WaitForOutputOrKey(int fd) {
    constexpr int LookAgainMs = 200;
    pollfd both[] = {{fd, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
    poll(both, 2, LookAgainMs);
}

}  // namespace

// lstat, so that a link that leads nowhere counts too.
bool PathExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// A regular file (or none yet) through a temporary, or in place where none can
// be made beside it; anything else that can be written, directly. A
// directory, the running program, or an existing file the reader may not
// write, cannot be created.
bool CreateOutputFile(OutputFile& file, const std::string& path, StopTest stopWanted) {
    file = {};
    file.stopWanted = stopWanted;
    if (path.empty()) return false;
    file.target = LinkEnd(path);
    if (file.target.empty()) return false;
    struct stat status;
    if (stat(file.target.c_str(), &status) != 0) {
        if (errno != ENOENT) return false;
        file.mode = NewFileMode();
        return OpenTemporary(file);
    }
    if (S_ISDIR(status.st_mode) || IsRunningProgram(status)) return false;
    if (!S_ISREG(status.st_mode)) return OpenDirect(file);
    if (access(file.target.c_str(), W_OK) != 0) return false;
    file.replacing = true;
    file.mode = status.st_mode & 07777;
    if (!OpenTemporary(file)) return OpenInPlace(file);
    KeepOwnership(file, status);
    return true;
}

// The line end of a text file here.
const std::string_view TextLineEnd = "\n";

// Closes the descriptor; false when the close reports a failure.
bool CloseOutputDescriptor(OutputFile& file) {
    const bool closed = file.fd < 0 || close(file.fd) == 0;
    file.fd = -1;
    return closed;
}

// fsync: the data on the disk before the rename makes it the file.
bool SyncOutputToDisk(const OutputFile& file) { return fsync(file.fd) == 0; }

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

// Non-blocking for good: the writes wait in WriteUnlessStopped.
int OpenWithoutWaiting(const char* path, int flags) {
    return open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | flags);
}

// SIGPIPE and SIGXFSZ are ignored while writing (and what they would have
// done is given back after), so a reader that went away gives EPIPE, and a
// file over the size limit EFBIG, like any failed write.
WriteEnd WriteUnlessStopped(int fd, std::string_view bytes, StopTest stopWanted) {
    struct sigaction ignore, brokenPipe, tooLarge;
    sigemptyset(&ignore.sa_mask);
    ignore.sa_flags = 0;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &brokenPipe);
    sigaction(SIGXFSZ, &ignore, &tooLarge);
    WriteEnd end = WriteEnd::Written;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stopWanted()) {
                end = WriteEnd::Stopped;
                break;
            }
            WaitForOutputOrKey(fd);
        } else if (n == 0 || errno != EINTR) {
            end = WriteEnd::Failed;
            break;
        }
    }
    sigaction(SIGPIPE, &brokenPipe, nullptr);
    sigaction(SIGXFSZ, &tooLarge, nullptr);
    return end;
}

}  // namespace quire::platform
