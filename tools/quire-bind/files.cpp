// quire-bind's own file checks. Inputs are opened without blocking (a FIFO
// never stalls the open), looked at with fstat on the open descriptor, and read
// with a bound; outputs are compared with the inputs by device and inode.
#include "tools/quire-bind/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/quire-bind/source.h"

namespace quire::bind {

namespace {

// What a file that is not a regular file is, for a message; empty for a regular file.
std::string KindName(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// "PATH: reason" for the last failed system call.
std::string SystemError(const std::string& path) { return path + ": " + std::strerror(errno); }

// "PATH is N bytes; A SOURCE is at most M" for an input of the wrong size.
std::string SizeError(const std::string& name, size_t size, const InputKind& kind, bool atLeast) {
    return name + " is " + (atLeast ? "more than " : "") + CountText(size) + " bytes; " + kind.what + " is " +
           (kind.exact ? "exactly " : "at most ") + CountText(kind.limit);
}

// Reads the descriptor up to one byte past the limit.
bool ReadBounded(int fd, const std::string& name, const InputKind& kind, std::string& bytes,
                 std::string& error) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() <= kind.limit) {
        const ssize_t got = read(fd, buffer, std::min(sizeof buffer, kind.limit + 1 - bytes.size()));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = SystemError(name);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (bytes.size() > kind.limit || (kind.exact && bytes.size() != kind.limit)) {
        error = SizeError(name, bytes.size() > kind.limit ? kind.limit : bytes.size(), kind,
                          bytes.size() > kind.limit);
        return false;
    }
    return true;
}

// The directory of a path by its real path, and the name in it.
std::string ResolvedName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr) return path;
    return std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// Opens, checks and reads an input with its bound.
bool ReadInput(const std::string& path, const InputKind& kind, InputFile& file, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? StandardInputName : path;
    const int fd =
        standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot open " + SystemError(path);
        return false;
    }
    struct stat status;
    bool good = fstat(fd, &status) == 0;
    if (!good) error = SystemError(name);
    const std::string kindName = good ? KindName(status.st_mode) : "";
    if (good && (S_ISDIR(status.st_mode) || (!standardInput && !kindName.empty()))) {
        error = name + " is " + kindName + ", not " + kind.what;
        good = false;
    } else if (good && S_ISREG(status.st_mode) &&
               (static_cast<uintmax_t>(status.st_size) > kind.limit ||
                (kind.exact && static_cast<uintmax_t>(status.st_size) != kind.limit))) {
        error = SizeError(name, static_cast<size_t>(status.st_size), kind, false);
        good = false;
    }
    if (good && !standardInput) good = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (good) good = ReadBounded(fd, name, kind, file.bytes, error);
    if (good) {
        const std::string_view what = kind.what;
        file.identity = {"the " + std::string(what.substr(what.find(' ') + 1)), name, status.st_dev,
                         status.st_ino};
        file.mode = status.st_mode & 07777;
    }
    if (!standardInput) close(fd);
    return good;
}

// The running quire-bind by device and inode.
FileIdentity RunningBinder() {
    struct stat status {};
    stat("/proc/self/exe", &status);
    return {"quire-bind", "itself", status.st_dev, status.st_ino};
}

// Checks an output path and follows a symbolic link to the file it names.
bool CheckOutput(const std::string& path, std::span<const FileIdentity> inputs, std::string& target,
                 std::string& error) {
    target = path;
    if (path == "-") {
        error = "-o -: the result is a file to run, not a stream; name a file to write";
        return false;
    }
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = SystemError(path);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &status) != 0) {
            error = path + " is a symbolic link to nothing that exists; name the file itself";
            return false;
        }
        target = resolved;
    }
    const std::string kindName = KindName(status.st_mode);
    if (!kindName.empty()) {
        error = path + " is " + kindName + "; quire-bind writes only regular files";
        return false;
    }
    for (const FileIdentity& input : inputs) {
        if (input.device == status.st_dev && input.inode == status.st_ino) {
            error = path + " is the same file as " + input.role + " " + input.name + "; nothing written";
            return false;
        }
    }
    return true;
}

// One file by inode where both exist, else by directory and name.
bool SameOutputFile(const std::string& first, const std::string& second) {
    struct stat a, b;
    if (stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return ResolvedName(first) == ResolvedName(second);
}

// 0666 less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Flushes and closes standard output, so that a full disk or a closed pipe is a fault.
bool CloseStandardOutput(std::string& error) {
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const int fault = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        error = std::string("standard output: ") + std::strerror(errno);
        return false;
    }
    if (failed) error = std::string("standard output: ") + std::strerror(fault != 0 ? fault : EIO);
    return !failed;
}

// The directory of the running quire-bind, from /proc/self/exe.
std::string ProgramDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string self(path, static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : self.substr(0, slash);
}

bool FindViewer(std::string_view fileName, std::string& path, std::string& error) {
    const std::string directory = ProgramDirectory();
    const std::string places[] = {
        std::filesystem::path(directory + "/" QUIRE_DATA_FROM_PROGRAM "/viewers").lexically_normal().string(),
        directory + "/viewers"};
    for (const std::string& place : places) {
        path = place + "/" + std::string(fileName);
        if (access(path.c_str(), F_OK) == 0) return true;
    }
    error = "there is no viewer " + std::string(fileName) + " (looked for " + places[0] + "/" +
            std::string(fileName) + " and " + places[1] + "/" + std::string(fileName) +
            "); name one with --viewer";
    return false;
}

}  // namespace quire::bind
