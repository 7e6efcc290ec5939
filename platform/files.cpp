// The help file's places and its look-up by stat, never by listing a
// directory, and the read that cannot hang on a FIFO or run without end.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quire::platform {

namespace {

namespace fs = std::filesystem;

// The directory of the running program, or empty when the system does not tell.
std::string ProgramDirectory() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// True when the path names a regular file (a link is followed).
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The absolute path of a file found in a directory, its "." steps left out. A
// ".." is followed on the disk, not taken off by the letters: after a link it
// leads to the parent of the link's target. Links elsewhere stay as written.
std::string FoundPath(const std::string& directory, std::string_view name, std::error_code& error) {
    const fs::path place(directory);
    const bool climbs =
        std::any_of(place.begin(), place.end(), [](const fs::path& step) { return step == ".."; });
    const fs::path absolute =
        climbs ? fs::canonical(place, error) : fs::absolute(place, error).lexically_normal();
    return (absolute / name).string();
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
    std::error_code error;
    for (const std::string& directory : directories)
        for (std::string_view name : names) {
            if (!IsRegularFile(fs::path(directory) / name)) continue;
            std::string found = FoundPath(directory, name, error);
            if (!error && found.size() <= maxLength) return found;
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
