// Whole-file reads and writes for quire-bind. A file is written into a
// temporary file in its own directory, then renamed over its name, so the old
// file stays as it was until the new one is complete.
#include "tools/quire-bind/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace quire::bind {

// Reads the whole file; false with error naming the file on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

// Writes the file anew through a temporary file beside it and a rename; the new
// file gets the usual mode of a new file (0666 less the umask).
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    int fault = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (size_t done = 0; fault == 0 && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (errno != EINTR)
            fault = errno;
    }
    if (fault == 0 && fsync(fd) != 0) fault = errno;
    if (close(fd) != 0 && fault == 0) fault = errno;
    if (fault == 0 && rename(temporary.c_str(), path.c_str()) != 0) fault = errno;
    if (fault != 0) {
        error = path + ": " + std::strerror(fault);
        unlink(temporary.c_str());
        return false;
    }
    return true;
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

}  // namespace quire::bind
