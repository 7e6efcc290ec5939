// The grid on a real terminal at the terminfo level: the terminal's modes
// taken and given back (raw mode, alternate screen, keypad, cursor), each
// present sent as one frame in one write, and the restore a signal may need.
#include "platform/display.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal/description.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

constexpr int Columns = 80;
constexpr int MinimumRows = 24;
constexpr int MaximumRows = 255;

struct TerminalDisplay {
    bool described = false;  // setupterm has loaded the description
    bool open = false;
    bool entered = false;  // the taking-over sequences have gone out since the open
    termios found{};       // the modes the terminal had at the first open
    volatile sig_atomic_t modesSaved = 0;
    terminal::Renderer renderer;
    std::string enter;  // alternate screen and keypad transmit, sent with the first frame
    // The same undone, colours and cursor back to normal: made at the first
    // open and never changed, so that a signal handler may send it whole
    // while restoreArmed is set.
    std::string leave;
    volatile sig_atomic_t restoreArmed = 0;
    // The scroll region's reset for the size in force and the region the
    // frames left, sent before leave: two copies, so that a signal never
    // finds one half written.
    std::string regionResets[2];
    volatile sig_atomic_t regionReset = 0;                  // the copy in force
    int resetHeight = -1, resetTop = -1, resetBottom = -1;  // the size and region the copy is for
    int width = 0, height = 0;                              // the size the frames are drawn for
};
// Set up when the program is loaded, with no constructor run at start: the
// pages of it the first frame does not use are never touched.
constinit TerminalDisplay Terminal;

// Writes all the bytes to the terminal, as few write calls as it takes.
void WriteAll(const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            return;  // the terminal is gone: nothing more can be shown
        }
    }
}

// Keeps the copy of the scroll region's reset a signal handler sends, for
// the size in force and the region the frames left.
void KeepRegionReset() {
    // Frames seldom change the region: the copy is made again only when one did.
    const terminal::ShownScreen& shown = Terminal.renderer.shown;
    if (Terminal.height == Terminal.resetHeight && shown.regionTop == Terminal.resetTop &&
        shown.regionBottom == Terminal.resetBottom)
        return;
    Terminal.resetHeight = Terminal.height;
    Terminal.resetTop = shown.regionTop;
    Terminal.resetBottom = shown.regionBottom;
    std::string reset = terminal::RegionReset(Terminal.renderer, Terminal.height);
    if (reset == Terminal.regionResets[Terminal.regionReset]) return;
    const int other = 1 - Terminal.regionReset;
    Terminal.regionResets[other] = std::move(reset);
    std::atomic_signal_fence(std::memory_order_release);  // the copy whole before a handler may take it
    Terminal.regionReset = other;
}

// Nothing of what the terminal shows is known any more, its scroll region
// neither: the next present draws every cell.
void ForgetScreen() {
    Terminal.renderer.shown = {};
    KeepRegionReset();
}

// Sends the renderer's bytes, after the taking-over sequences when they have
// not gone out yet.
void SendFrame() {
    std::string& out = Terminal.renderer.out;
    if (!Terminal.entered) {
        out.insert(0, Terminal.enter);
        Terminal.entered = true;
    }
    WriteAll(out.data(), out.size());
    out.clear();
}

// The line that refuses the terminal type TERM names. TERM comes from outside:
// it is shown cut to 40 bytes, a byte that is not printable ASCII as {#N}, so
// that it cannot drive the terminal the line goes to.
std::string CannotUseType() {
    constexpr size_t Shown = 40;
    const std::string_view type = std::getenv("TERM") ? std::getenv("TERM") : "";
    std::string line = "quire: cannot use the terminal type \"";
    for (unsigned char byte : type.substr(0, Shown))
        line += byte >= ' ' && byte < 0x7F ? std::string(1, static_cast<char>(byte))
                                           : "{#" + std::to_string(byte) + "}";
    if (type.size() > Shown) line += "...";
    return line + "\"";
}

// The one line that refuses a terminal of the given size.
std::string TooSmall(int width, int height) {
    return "quire: the terminal is " + std::to_string(width) + "x" + std::to_string(height) +
           "; quire needs at least 80 columns and 24 rows";
}

// The terminal's size as it tells it, or as its description gives it.
void TerminalSize(int& width, int& height) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
        width = size.ws_col;
        height = size.ws_row;
        return;
    }
    width = tigetnum("cols");
    height = tigetnum("lines");
}

// Takes the size frames are drawn for. A terminal of another size than the
// last shows what it likes of the old screen (and may have dropped the scroll
// region): everything is drawn again.
void TakeSize(int width, int height) {
    const bool changed = width != Terminal.width || height != Terminal.height;
    Terminal.width = width;
    Terminal.height = height;
    Terminal.renderer.terminalColumns = width;
    if (changed) ForgetScreen();
}

// True when the terminal still has the size frames are drawn for and a grid
// of the rows shows on it. After a resize, until the key wait has taken the
// new size and the grid has followed, a frame would address rows the
// terminal may no longer have: the wait is told to follow the size instead.
bool FrameFitsTerminal(int rows) {
    int width = 0, height = 0;
    TerminalSize(width, height);
    if (width == Terminal.width && height == Terminal.height && width >= Columns &&
        rows == std::clamp(height, MinimumRows, MaximumRows))
        return true;
    terminal::FollowSizeAtNextWait();
    return false;
}

// The checks made before the terminal is touched, so that one that will not
// do is left as it was: a terminal on both standard streams, a description
// that can place the cursor, and (at the first open) a size of at least 80x24.
bool TerminalWillDo(std::string& error, bool first) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "quire: standard input and standard output must be a terminal";
        return false;
    }
    if (!Terminal.described) {
        if (!terminal::SetUpDescription()) {
            const char* type = std::getenv("TERM");
            error = type == nullptr || *type == '\0'
                        ? "quire: TERM is not set: the terminal type is not known"
                        : CannotUseType();
            return false;
        }
        Terminal.described = true;
    }
    if (terminal::NumericCapability(cursor_address) == nullptr) {
        error = CannotUseType() + ": it cannot place the cursor";
        return false;
    }
    int width = 0, height = 0;
    TerminalSize(width, height);
    if (first && (width < Columns || height < MinimumRows)) {
        error = TooSmall(width, height);
        return false;
    }
    return true;
}

// Raw mode: every byte as it comes, no signals from keys, no echo, and output
// passed through untouched (a line feed only moves down).
termios RawModes(termios modes) {
    modes.c_lflag &= ~(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &= ~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_oflag &= ~OPOST;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// The sequences that take the terminal over and give it back, and the bytes a
// signal handler sends, made once the description is known (read from its
// variables, as the frames' capabilities are).
void PrepareSequences() {
    const terminal::Capabilities& caps = Terminal.renderer.capabilities;
    const char* alternate = enter_ca_mode;
    const bool keepsPage =
        alternate == nullptr || alternate == reinterpret_cast<char*>(-1) || *alternate == '\0';
    Terminal.enter.clear();
    terminal::AppendCapability(Terminal.enter, enter_ca_mode);
    terminal::AppendCapability(Terminal.enter, keypad_xmit);
    std::string& leave = Terminal.leave;
    leave.clear();
    terminal::AppendCapability(leave, caps.attributesOff);
    if (keepsPage) {
        terminal::AppendCapability(leave, caps.clearScreen);  // the last page would stay under the prompt
        terminal::AppendCapability(leave, tiparm(caps.cursorAddress, 0, 0));
    }
    terminal::AppendCapability(leave, caps.cursorNormal);
    terminal::AppendCapability(leave, keypad_local);
    terminal::AppendCapability(leave, exit_ca_mode);
}

// Loads what the frames need from the description: capabilities and glyphs.
void PrepareRenderer() {
    const char* noColour = std::getenv("NO_COLOR");
    Terminal.renderer.capabilities = terminal::ReadCapabilities(noColour == nullptr || *noColour == '\0');
    Terminal.renderer.glyphs = terminal::MakeGlyphTable(LocaleIsUtf8());
}

// Holds SIGWINCH, SIGTSTP and SIGCONT off while the viewer has the terminal:
// the keyboard lets them in only while it waits, so that no resize is missed
// between two waits and a stop never cuts a frame. A child program started
// after CloseDisplay gets them as usual.
void HoldResizeSignal(bool hold) {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigaddset(&resize, SIGTSTP);
    sigaddset(&resize, SIGCONT);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &resize, nullptr);
}

}  // namespace

// Takes the terminal over, or takes it back after a child program or a stop.
// The screen itself changes only with the first present. Taken back, a
// terminal made too small meanwhile is no failure: the key wait shows the size
// needed and holds until it is large enough, as while the viewer runs.
bool OpenDisplay(std::string& error) {
    if (Terminal.open) return true;
    const bool first = !Terminal.described;
    if (first) {
        terminal::InstallSignalHandlers();
    }
    if (!TerminalWillDo(error, first)) return false;
    if (first) {
        PrepareRenderer();
        PrepareSequences();
        terminal::LookUpKeyCodes();
    }
    // A child that took the terminal for a process group of its own kept
    // the resizes from the viewer: the size is looked at again here.
    int width = 0, height = 0;
    TerminalSize(width, height);
    if (!first && (width != Terminal.width || height != Terminal.height)) terminal::FollowSizeAtNextWait();
    TakeSize(width, height);
    termios raw = RawModes(Terminal.found);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    ForgetScreen();
    Terminal.entered = false;
    Terminal.open = true;
    Terminal.restoreArmed = 1;
    HoldResizeSignal(true);
    return true;
}

// Rows the terminal has now, 24 to 255.
int DisplayRows() {
    int width = 0, height = 0;
    TerminalSize(width, height);
    return std::clamp(height, MinimumRows, MaximumRows);
}

// True when cells get colours.
bool DisplayHasColour() { return Terminal.renderer.capabilities.colours != 0; }

// Sends what changed since the last present as one frame, for the size taken
// at open or at the last resize. A change comes with SIGWINCH, which only
// the key wait takes: a frame for a size the terminal no longer has is not
// sent at all, and the wait draws everything at the new size.
void PresentScreen(const Cell* cells, int rows, int cursorColumn, int cursorRow, bool cursorVisible) {
    if (!Terminal.open || !FrameFitsTerminal(rows)) return;
    terminal::AppendFrame(Terminal.renderer, cells, rows, cursorColumn - 1, cursorRow - 1, cursorVisible);
    SendFrame();
    KeepRegionReset();
}

// Gives the terminal back: normal screen, cursor and keypad, the modes it had.
// A terminal without an alternate screen (the Linux console) would keep the
// last page under the shell's prompt: it is cleared and the cursor left at its
// top. When nothing was shown (a bad colour parameter) the screen is untouched.
void CloseDisplay() {
    if (!Terminal.open) return;
    Terminal.restoreArmed = 0;
    Terminal.open = false;
    HoldResizeSignal(false);
    if (Terminal.entered) {
        std::string leave = terminal::RegionReset(Terminal.renderer, Terminal.height) + Terminal.leave;
        WriteAll(leave.data(), leave.size());
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &Terminal.found);
}

// The bell as the terminal description gives it (or its visible flash).
void SoundBell() {
    if (!Terminal.open) return;
    const char* alert = tigetstr("bel");
    if (alert == nullptr || alert == reinterpret_cast<char*>(-1)) alert = tigetstr("flash");
    if (alert == nullptr || alert == reinterpret_cast<char*>(-1)) return;
    std::string bytes;
    terminal::AppendCapability(bytes, alert);
    WriteAll(bytes.data(), bytes.size());
}

}  // namespace quire::platform

namespace quire::terminal {

using platform::Terminal;

// Writes the bytes with nothing but write(2), giving up on an error.
void WriteNow(const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Keeps the modes standard input has now, before the display changes them.
void SaveTerminalModes() {
    if (tcgetattr(STDIN_FILENO, &Terminal.found) == 0) Terminal.modesSaved = 1;
}

// Gives the terminal back from a signal handler: only write(2) and tcsetattr
// of bytes and modes made before (strings no longer changed while the
// handler may read them). The modes go back even while the display is closed
// (a child's return prompt reads its key in a mode of its own).
void RestoreTerminalNow() {
    const bool open = Terminal.restoreArmed;
    Terminal.restoreArmed = 0;
    if (open && Terminal.entered) {
        const std::string& reset = Terminal.regionResets[Terminal.regionReset];
        WriteNow(reset.data(), reset.size());
        WriteNow(Terminal.leave.data(), Terminal.leave.size());
    }
    if (Terminal.modesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.found);
}

// Takes the open display's terminal again after a stop the viewer could not
// see coming (SIGSTOP): whoever had the terminal meanwhile may have changed
// its modes and screen, so the modes and the viewer's screen are set again
// and the next present draws everything.
void TakeTerminalAgain() {
    if (!Terminal.open) return;
    termios raw = platform::RawModes(Terminal.found);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    if (Terminal.entered) platform::WriteAll(Terminal.enter.data(), Terminal.enter.size());
    platform::ForgetScreen();
}

// The one centred line of a terminal too small to show the grid, with the
// scroll region made the whole of the small screen: one the frames left may
// reach past it. The next present draws everything again.
void ShowSizeNeeded(int width, int height) {
    if (!Terminal.open) return;
    std::string line = "The terminal must be at least 80x24";
    if (line.size() > static_cast<size_t>(std::max(width, 1))) line.resize(std::max(width, 1));
    const Capabilities& caps = Terminal.renderer.capabilities;
    std::string& out = Terminal.renderer.out;
    Terminal.width = width;
    Terminal.height = height;
    out = RegionReset(Terminal.renderer, height);
    AppendCapability(out, caps.attributesOff);
    AppendCapability(out, caps.clearScreen);
    AppendCapability(out,
                     tiparm(caps.cursorAddress, height / 2, (width - static_cast<int>(line.size())) / 2));
    out += line;
    AppendCapability(out, caps.cursorInvisible);
    ShownScreen& shown = Terminal.renderer.shown;
    shown = {};
    shown.cursorVisible = 0;
    if (caps.scrollRegion) {
        shown.regionTop = 0;
        shown.regionBottom = height - 1;
    }
    platform::SendFrame();
    platform::KeepRegionReset();
}

// Takes the terminal's new size, or says on one centred line how large it
// must be while it is too small.
bool FollowTerminalSize() {
    int width = 0, height = 0;
    platform::TerminalSize(width, height);
    if (width < platform::Columns || height < platform::MinimumRows) {
        ShowSizeNeeded(width, height);
        return false;
    }
    platform::TakeSize(width, height);
    platform::ForgetScreen();  // the next present draws every cell
    return true;
}

}  // namespace quire::terminal
