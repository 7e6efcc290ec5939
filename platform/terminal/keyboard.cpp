// Reading keys from the terminal: read(2) and poll on standard input (no
// processor use while no key comes), the bytes decoded by key_decode, the Esc
// delay, changes of the terminal's size as keys::Resize, and the hold while
// the terminal is smaller than the viewer needs.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <thread>

#include "platform/process.h"
#include "platform/terminal/key_decode.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

constexpr int EscDelayMs = 25;  // a lone Esc is answered this soon
constexpr size_t ReadSize = 4096;
// Keys kept while the terminal is too small; beyond them the bytes wait in the terminal.
constexpr size_t HeldKeysCapacity = 4 * ReadSize;
constexpr int NeededColumns = 80, NeededRows = 24;

struct TerminalKeyboard {
    terminal::KeySequences sequences;
    terminal::KeyDecoder decoder;
    std::deque<KeyEvent> pending;  // decoded and not yet delivered
    int wakeUp[2] = {-1, -1};      // SIGWINCH writes a byte here, so that a wait ends
    volatile sig_atomic_t resized = 0;
};
TerminalKeyboard Keys;

// SIGWINCH: the size is looked at by the next key wait, which this wakes.
void OnResize(int) {
    const int saved = errno;
    Keys.resized = 1;
    const char byte = 0;
    if (write(Keys.wakeUp[1], &byte, 1) < 0) {
        // a full pipe has woken the wait already
    }
    errno = saved;
}

// Opens the wake-up pipe and starts following the terminal's size.
void WatchSize() {
    if (pipe2(Keys.wakeUp, O_NONBLOCK | O_CLOEXEC) != 0) return;  // then a resize shows at the next key
    struct sigaction action {};
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

// Empties the wake-up pipe.
void DrainWakeUp() {
    char bytes[64];
    while (Keys.wakeUp[0] >= 0 && read(Keys.wakeUp[0], bytes, sizeof bytes) > 0) {
    }
}

// Waits at most milliseconds (-1: as long as it takes) for input on standard
// input, or only for a resize when input is not wanted. True when input came.
bool WaitForInput(int milliseconds, bool wantInput) {
    pollfd waits[2] = {{wantInput ? STDIN_FILENO : -1, POLLIN, 0}, {Keys.wakeUp[0], POLLIN, 0}};
    if (poll(waits, 2, milliseconds) <= 0) return false;  // the time passed, or a signal came
    return (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Reads what standard input holds and decodes it. At the end of input (the
// terminal hung up: EOF or EIO) the program ends as after SIGHUP.
void ReadInput() {
    uint8_t bytes[ReadSize];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
        terminal::DecodeBytes(Keys.decoder, Keys.sequences, {bytes, static_cast<size_t>(count)},
                              Keys.pending);
        return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    EndProgram(128 + SIGHUP);
}

// Takes in what comes within the wait: new input, or, when bytes are held and
// the Esc delay passes without more, what the held bytes mean on their own.
void TakeInput(int milliseconds, bool wantInput) {
    const bool holding = terminal::HoldsBytes(Keys.decoder);
    if (WaitForInput(holding ? EscDelayMs : milliseconds, wantInput)) {
        ReadInput();
    } else if (holding && !Keys.resized) {
        terminal::EndHeldBytes(Keys.decoder, Keys.pending);
    }
}

// The terminal's size now, or false when it does not tell.
bool TerminalSize(int& columns, int& rows) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

// Waits for the next resize; keys typed meanwhile are decoded and kept while
// there is room for them, the rest waits in the terminal.
void WaitForResize() {
    while (!Keys.resized) TakeInput(-1, Keys.pending.size() + ReadSize + 1 <= HeldKeysCapacity);
    Keys.resized = 0;
    DrainWakeUp();
}

// After SIGWINCH: a terminal smaller than 80x24 shows the size needed until it
// is large enough again; then the display takes the new size and one Resize
// goes before the keys waiting (a Resize still waiting is not repeated).
void FollowSize() {
    if (!Keys.resized) return;
    Keys.resized = 0;
    DrainWakeUp();
    int columns = 0, rows = 0;
    if (!TerminalSize(columns, rows)) return;
    while (columns < NeededColumns || rows < NeededRows) {
        terminal::ShowSizeNeeded(columns, rows);
        WaitForResize();
        if (!TerminalSize(columns, rows)) columns = rows = 0;
    }
    terminal::TakeNewSize(columns, rows);
    std::erase_if(Keys.pending, [](const KeyEvent& key) { return key.extended && key.code == keys::Resize; });
    Keys.pending.push_front({keys::Resize, true});
}

}  // namespace

// The next key: one decoded already, or the next the terminal sends. Input is
// read only when no key waits, so the keys kept stay within one read's worth.
KeyEvent WaitForKey() {
    for (;;) {
        FollowSize();
        if (!Keys.pending.empty()) {
            const KeyEvent key = Keys.pending.front();
            Keys.pending.pop_front();
            return key;
        }
        TakeInput(-1, true);
    }
}

// Reads ahead without waiting: true when a key has come. A held Esc waits out
// its delay, so that the Esc key is seen.
bool KeyWaiting() {
    if (Keys.pending.empty() && WaitForInput(0, true)) ReadInput();
    if (Keys.pending.empty() && terminal::HoldsBytes(Keys.decoder)) TakeInput(0, true);
    return !Keys.pending.empty();
}

// Sleeps; keys typed meanwhile wait in the terminal.
void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace quire::platform

namespace quire::terminal {

// The keys of the terminal description in use, and the size followed from now on.
void LookUpKeyCodes() {
    platform::Keys.sequences = TerminalKeySequences();
    platform::WatchSize();
}

}  // namespace quire::terminal
