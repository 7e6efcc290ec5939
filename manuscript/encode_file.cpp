// Files written whole or not at all: the bytes go to a temporary file, which is
// renamed over the target once complete. The one temporary file in progress is
// recorded (platform/temporary_file) so that a signal handler can remove it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "manuscript/encode.h"
#include "platform/temporary_file.h"

namespace quire::encode {

namespace {

// The directory part of a path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes all bytes to the file descriptor.
bool WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

// "WHAT PATH: reason" for the last failed system call.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Creates a new private file from the pattern (ending in XXXXXX) and records it.
int CreateTemporaryFile(std::string& path, std::string& error) {
    if (path.size() >= platform::TemporaryPathCapacity) {
        errno = ENAMETOOLONG;
        error = SystemError("cannot create", path);
        return -1;
    }
    const platform::TerminationSignalsHeld held;
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot create a temporary file in", DirectoryOf(path));
        return -1;
    }
    platform::RecordTemporaryFile(path);
    return fd;
}

// Renames the recorded temporary file to the path and forgets it.
bool CommitTemporaryFile(const std::string& path, std::string& error) {
    const platform::TerminationSignalsHeld held;
    if (rename(platform::RecordedTemporaryFile(), path.c_str()) != 0) {
        error = SystemError("cannot rename the new file to", path);
        return false;
    }
    platform::ForgetTemporaryFile();
    return true;
}

// Removes the recorded temporary file and forgets it.
void DiscardTemporaryFile() {
    const platform::TerminationSignalsHeld held;
    platform::RemoveTemporaryFileNow();
}

// Writes the bytes into a new temporary file made from the pattern, with the mode bits.
bool WriteTemporaryFile(std::string& pattern, std::string_view bytes, mode_t mode, std::string& error) {
    const int fd = CreateTemporaryFile(pattern, error);
    if (fd < 0) return false;
    bool done = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (!done) error = SystemError("cannot write", pattern);
    if (close(fd) != 0 && done) {
        error = SystemError("cannot write", pattern);
        done = false;
    }
    if (!done) DiscardTemporaryFile();
    return done;
}

// Writes the bytes to a temporary file beside the path with the mode bits and
// renames it over the path; the temporary file never stays behind.
bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, std::string& error) {
    std::string temporary = DirectoryOf(path) + "/.quire-bind.XXXXXX";
    if (!WriteTemporaryFile(temporary, bytes, mode, error)) return false;
    if (CommitTemporaryFile(path, error)) return true;
    DiscardTemporaryFile();
    return false;
}

}  // namespace quire::encode
