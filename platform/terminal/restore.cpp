// Giving the terminal back from a signal handler: the modes found at start and
// the bytes that leave the alternate screen and show the cursor, worked out
// beforehand so that the restore itself only calls write(2) and tcsetattr.
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "platform/terminal/terminal.h"

namespace quire::terminal {

namespace {

struct EmergencyRestore {
    termios modes{};  // standard input's modes before curses changed them
    volatile sig_atomic_t haveModes = 0;
    char bytes[256] = {};  // attributes off, keypad off, cursor shown, normal screen
    volatile sig_atomic_t length = 0;
};
EmergencyRestore Restore;

// Appends a capability's string when the description has it and it fits.
void AppendCapability(const char* name, size_t& length) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
    const size_t size = std::strlen(value);
    if (length + size > sizeof Restore.bytes) return;
    std::memcpy(Restore.bytes + length, value, size);
    length += size;
}

}  // namespace

// Keeps the modes standard input has now; called before curses starts.
void SaveTerminalModes() {
    if (tcgetattr(STDIN_FILENO, &Restore.modes) == 0) Restore.haveModes = 1;
}

// The sequences of the description in use, in the order curses leaves by.
void PrepareRestore() {
    size_t length = 0;
    for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) AppendCapability(name, length);
    Restore.length = static_cast<sig_atomic_t>(length);
}

// Writes the bytes, then puts the modes back; nothing here allocates or locks.
void RestoreTerminalNow() {
    const char* rest = Restore.bytes;
    for (ssize_t left = Restore.length; left > 0;) {
        const ssize_t written = write(STDOUT_FILENO, rest, static_cast<size_t>(left));
        if (written <= 0) break;
        rest += written;
        left -= written;
    }
    if (Restore.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &Restore.modes);
}

}  // namespace quire::terminal
