// Finding the terminal's description. The terminfo library looks in TERMINFO,
// ~/.terminfo, TERMINFO_DIRS and the places it was built with; the other
// places the distributions use are tried after it, and last a description
// carried for TERM's family, loaded through a private directory that holds it
// only while the library reads it.
#include "platform/terminal/description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace quire::terminal {

namespace {

// Where the distributions keep compiled descriptions.
constexpr const char* Places[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                  "/usr/lib/terminfo"};

// A family of terminal types by the start of their names, and the carried
// description that serves its members.
struct Family {
    std::string_view prefix;
    std::string_view carried;
};
constexpr Family Families[] = {
    {"xterm", "xterm-256color"},
    {"screen", "screen-256color"},
    {"tmux", "tmux-256color"},
    {"rxvt", "rxvt"},
    {"linux", "linux"},
    {"vt220", "vt220"},
    // Emulators that call themselves by their own names and speak as xterm does.
    {"alacritty", "xterm-256color"},
    {"kitty", "xterm-256color"},
    {"foot", "xterm-256color"},
    {"wezterm", "xterm-256color"},
    {"contour", "xterm-256color"},
    {"ghostty", "xterm-256color"},
    {"konsole", "xterm-256color"},
    {"gnome", "xterm-256color"},
    {"vte", "xterm-256color"},
    {"mintty", "xterm-256color"},
    {"iterm", "xterm-256color"},
};

// setupterm of the type (nullptr: TERM's), with TERMINFO naming the directory
// while it runs; TERMINFO is put back after, so that programs started later
// see the environment as it was.
bool SetUpFrom(const std::string& directory, const char* type) {
    const char* found = std::getenv("TERMINFO");
    const std::string kept = found ? found : "";
    setenv("TERMINFO", directory.c_str(), 1);
    int status = 0;
    const bool loaded = setupterm(type, STDOUT_FILENO, &status) == 0;
    if (found) {
        setenv("TERMINFO", kept.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
    return loaded;
}

// Writes the bytes as a new file of the owner's alone; false on any failure.
bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = true;
    while (written && !bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        written = n > 0;
        if (written) bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return close(fd) == 0 && written;
}

// Loads the carried description from a directory of the viewer's own in
// TMPDIR (or /tmp), laid out as terminfo is, removed again at once.
bool SetUpCarried(const CarriedDescription& carried) {
    const char* temporary = std::getenv("TMPDIR");
    std::string directory = temporary != nullptr && *temporary == '/' ? temporary : "/tmp";
    directory += "/quire-terminfo-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) return false;
    const std::string letter = directory + "/" + carried.type[0];
    const std::string file = letter + "/" + carried.type;
    bool loaded = false;
    if (mkdir(letter.c_str(), 0700) == 0) {
        loaded = WriteNewFile(file, carried.compiled) && SetUpFrom(directory, carried.type);
        unlink(file.c_str());
        rmdir(letter.c_str());
    }
    rmdir(directory.c_str());
    return loaded;
}

// The carried description for the type's family, or nullptr.
const CarriedDescription* CarriedFor(std::string_view type) {
    for (const Family& family : Families) {
        if (!type.starts_with(family.prefix)) continue;
        for (const CarriedDescription& carried : CarriedDescriptions)
            if (family.carried == carried.type) return &carried;
    }
    return nullptr;
}

}  // namespace

// The library's own search first: the only one a terminal it knows costs.
bool SetUpDescription() {
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) == 0) return true;
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    for (const char* place : Places)
        if (SetUpFrom(place, nullptr)) return true;
    const CarriedDescription* carried = CarriedFor(type);
    return carried != nullptr && SetUpCarried(*carried);
}

}  // namespace quire::terminal
