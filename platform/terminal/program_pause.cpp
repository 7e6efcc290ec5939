// The prompt under a child program's last screen on a real terminal: written
// through terminfo on the normal screen while the display is closed, and one
// key read in a mode of its own, the terminal's modes put back after it.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

constexpr int PromptWidth = 80;  // centred between columns 1 and 80, as on the viewer's grid
constexpr int KeyRestMs = 30;    // the rest of one key's bytes arrive within this

std::string PromptBytes;  // the bytes of the prompt, put together for one write

// tputs' writer: collects the bytes.
int CollectByte(int byte) {
    PromptBytes += static_cast<char>(byte);
    return byte;
}

// Adds a capability with up to two parameters, when the terminal has it
// with numbers for parameters.
void AddCapability(const char* name, int first = 0, int second = 0) {
    const char* value = terminal::NumericCapability(tigetstr(name));
    if (value == nullptr) return;
    tputs(tiparm(value, first, second), 1, CollectByte);
}

// Yellow on black as the viewer's display shows it: bright yellow with 16
// colours, bold dark yellow with 8, bold alone on a display without colour.
void AddYellowOnBlack() {
    if (!DisplayHasColour()) {
        AddCapability("bold");
        return;
    }
    if (tigetnum("colors") >= 16) {
        AddCapability("setaf", 11);
    } else {
        AddCapability("bold");
        AddCapability("setaf", 3);
    }
    AddCapability("setab", 0);
}

// The terminal's height now, at least 2.
int TerminalHeight() {
    winsize size{};
    int height =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : tigetnum("lines");
    return height < 2 ? 2 : height;
}

// Writes all the bytes, however the terminal takes them.
void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// Reads one key without echo or line editing; Ctrl-C and Ctrl-S are keys here
// too. The rest of the key's bytes are read with it, so that they do not
// become keys of the viewer.
void WaitForAnyKey() {
    termios saved{};
    const bool isTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (isTerminal) {
        termios keyMode = saved;
        keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        keyMode.c_iflag &= ~static_cast<tcflag_t>(IXON);
        keyMode.c_cc[VMIN] = 1;
        keyMode.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
    }
    char bytes[64];
    ssize_t got;
    while ((got = read(STDIN_FILENO, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (int round = 0; got > 0 && round < 64 && poll(&input, 1, KeyRestMs) > 0; ++round)
        got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (isTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

// The prompt goes where the child's screen ends, so its last output stays in
// view; after the key it is wiped and the cursor put back where the child left
// it, so that the shell's screen shows only the child's output at the end.
void PauseAfterProgram(std::string_view text) {
    text = text.substr(0, PromptWidth);
    const int column = (PromptWidth - static_cast<int>(text.size())) / 2;
    const int row = TerminalHeight() - 2;
    PromptBytes.clear();
    AddCapability("sc");
    AddCapability("cup", row, column);
    AddYellowOnBlack();
    const bool utf8 = LocaleIsUtf8();
    for (unsigned char byte : text)
        AppendUtf8(PromptBytes, static_cast<char32_t>(terminal::ShownGlyph(byte, utf8)));
    AddCapability("sgr0");
    WriteAll(PromptBytes);
    WaitForAnyKey();
    PromptBytes.clear();
    AddCapability("cup", row, 0);
    AddCapability("el");
    AddCapability("rc");
    WriteAll(PromptBytes);
}

}  // namespace quire::platform
