// The help file's places and its look-up by stat, never by listing a
// directory, and the read that cannot hang on a FIFO or run without end.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quire::platform {

namespace {

// The directory of the running program, or empty when the system does not tell.
std::string ProgramDirectory() {
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof program) return {};
    const std::string_view path(program, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// True when the path names a regular file (a link is followed).
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The path made absolute from the current directory, its "." and empty steps
// left out; empty when the current directory cannot be told.
std::string AbsolutePath(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char directory[PATH_MAX];
        if (getcwd(directory, sizeof directory) == nullptr) return {};
        whole = std::string(directory) + "/" + whole;
    }
    std::string plain;
    for (std::string_view rest = whole; !rest.empty();) {
        const size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (step.empty() || step == ".") continue;
        plain += '/';
        plain += step;
    }
    return plain;
}

// True when the path has a ".." step.
bool Climbs(std::string_view path) {
    for (size_t at = path.find(".."); at != std::string_view::npos; at = path.find("..", at + 1))
        if ((at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/')) return true;
    return false;
}

// The absolute path of a file found in a directory, its "." steps left out. A
// ".." is followed on the disk, not taken off by the letters: after a link it
// leads to the parent of the link's target. Links elsewhere stay as written.
// Empty when the directory's path cannot be made.
std::string FoundPath(const std::string& directory, std::string_view name) {
    std::string absolute;
    if (Climbs(directory)) {
        char* resolved = realpath(directory.c_str(), nullptr);
        if (resolved == nullptr) return {};
        absolute = resolved;
        std::free(resolved);
    } else {
        absolute = AbsolutePath(directory);
        if (absolute.empty() && !directory.empty()) return {};
    }
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    return absolute + std::string(name);
}

// The file's path in the directory as written.
std::string InDirectory(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

}  // namespace

// An empty entry of PATH names no directory here: it does not stand for the
// current one, which comes first anyway.
std::vector<std::string> HelpFilePlaces() {
    std::vector<std::string> places{"."};
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        if (colon != 0) places.emplace_back(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (std::string program = ProgramDirectory(); !program.empty()) {
        places.push_back(program);
        places.push_back(program + "/" QUIRE_DATA_FROM_PROGRAM);
    }
    places.push_back(QUIRE_DATA_DIR);
    return places;
}

// A place whose path would not fit is passed over, not cut: cut, it would name another file.
std::string FindRegularFile(const std::vector<std::string>& directories,
                            std::initializer_list<std::string_view> names, size_t maxLength) {
    for (const std::string& directory : directories)
        for (std::string_view name : names) {
            if (!IsRegularFile(InDirectory(directory, name))) continue;
            std::string found = FoundPath(directory, name);
            if (!found.empty() && found.size() <= maxLength) return found;
        }
    return {};
}

// O_NONBLOCK: a FIFO put where the file was opens at once, and fstat then
// refuses it; a regular file reads as usual.
bool ReadRegularFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return false;
    }
    char buffer[16384];
    while (bytes.size() < limit) {
        const ssize_t count = read(file, buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    close(file);
    return true;
}

}  // namespace quire::platform
