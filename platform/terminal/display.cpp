// The grid on a real terminal through ncursesw: taking the terminal over and
// giving it back, each cell's code page 437 glyph and PC attribute as curses
// characters, colours and video attributes, and only the changed cells sent.
#define NCURSES_WIDECHAR 1
#include "platform/display.h"

#include <curses.h>
#include <langinfo.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

constexpr int Columns = 80;
constexpr int MinimumRows = 24;
constexpr int MaximumRows = 255;

struct TerminalDisplay {
    SCREEN* screen = nullptr;  // kept after CloseDisplay so that a reopen resumes it
    bool open = false;
    int rows = 0;
    bool utf8 = false;
    // Colours the pairs span: 16, or 8 (bright foregrounds as bold, bright
    // backgrounds as dark ones), or 0 for a monochrome display without colour.
    int colours = 0;
    std::array<int, 256> pairs{};  // pair of foreground * 16 + background, 0 while unused
    int nextPair = 1;
    std::vector<Cell> shown;  // what the terminal shows, row after row
    bool shownValid = false;  // false: the next present draws every cell
    int cursorColumn = 1, cursorRow = 1;
    bool cursorVisible = false;
};
TerminalDisplay Terminal;

// True when two cells show alike.
bool SameCell(const Cell& a, const Cell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

// The ANSI colour of a PC colour number: the same colours in another order.
short AnsiColour(int pcColour) {
    constexpr short Order[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return static_cast<short>(Order[pcColour & 7] + (pcColour & 8));
}

// Chooses the colours the pairs span: all 16, or the dark 8 on a terminal of
// 8 colours. None when there are not enough colours or pairs.
void ChooseColours() {
    if (COLORS < 8 || COLOR_PAIRS < 2) return;
    Terminal.colours = COLORS >= 16 ? 16 : 8;
}

// The colour pair of a foreground and background (both within the chosen
// colours), set up on first use: a terminal of 64 or 256 pairs has one too few
// for every combination, and a screen seldom needs them all. Pair 0 stays the
// terminal's default. When the pairs run out, a pair of the same background.
int PairFor(int fore, int back) {
    int& pair = Terminal.pairs[fore * 16 + back];
    if (pair != 0) return pair;
    if (Terminal.nextPair < COLOR_PAIRS) {
        pair = Terminal.nextPair++;
        init_extended_pair(pair, AnsiColour(fore), AnsiColour(back));
        return pair;
    }
    for (int other = 0; other < Terminal.colours; ++other)
        if (Terminal.pairs[other * 16 + back] != 0) return Terminal.pairs[other * 16 + back];
    return 1;
}

struct CellLook {
    attr_t attrs = A_NORMAL;
    int pair = 0;  // 0: no colour
};

// Video attributes and colour pair that show a PC attribute byte. Blinking is
// never shown: bit 7 is the bright half of the background.
CellLook LookOf(uint8_t attribute) {
    int fore = attribute & 0x0F;
    int back = attribute >> 4;
    CellLook look;
    if (Terminal.colours == 0) {  // as a monochrome adapter shows it
        if (back != 0) look.attrs |= A_REVERSE;
        if (fore & 8) look.attrs |= A_BOLD;
        if (back == 0 && (fore & 7) == 1) look.attrs |= A_UNDERLINE;
        return look;
    }
    if (Terminal.colours == 8) {
        if (fore >= 8) look.attrs |= A_BOLD;
        // A bright background loses its brightness here; where that leaves it
        // the foreground's colour (black on dark grey, the bars of schemes 3
        // and 6) the text would vanish, so it shows on light grey instead, or
        // on black behind light grey.
        if (back >= 8 && (back & 7) == (fore & 7) && back != fore) back = (fore & 7) == 7 ? 0 : 7;
        fore &= 7;
        back &= 7;
    }
    look.pair = PairFor(fore, back);
    return look;
}

// Plain stand-ins where the locale cannot show the glyphs: the nearest ASCII
// character, so that arrows, marks, shades and accented letters still read as
// what they are, and line drawing as + - |.
constexpr std::string_view LowStandIns = " oo*****#o#*****><|!PS-|^v><L-^v";  // 00h-1Fh
constexpr std::string_view HighStandIns =                                     // 7Fh-FFh
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    ".:#|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#_||-"
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
static_assert(LowStandIns.size() == 0x20 && HighStandIns.size() == 0x81);

// The plain stand-in of a byte; printable ASCII stands for itself.
wchar_t PlainStandIn(uint8_t byte) {
    if (byte < 0x20) return LowStandIns[byte];
    if (byte < 0x7F) return byte;
    return HighStandIns[byte - 0x7F];
}

// Puts one cell into curses' picture of the screen.
void DrawCell(int index, const Cell& cell) {
    wchar_t text[2] = {terminal::ShownGlyph(cell.character, Terminal.utf8), L'\0'};
    CellLook look = LookOf(cell.attribute);
    cchar_t character;
    setcchar(&character, text, look.attrs, 0, look.pair != 0 ? &look.pair : nullptr);
    // The bottom-right cell gives ERR (the cursor cannot move past it) but is drawn.
    mvadd_wch(index / Columns, index % Columns, &character);
}

// Places the terminal's cursor and sends curses' picture to the terminal.
void SendScreen() {
    move(Terminal.cursorRow - 1, Terminal.cursorColumn - 1);
    curs_set(Terminal.cursorVisible ? 1 : 0);
    refresh();
}

// The line that refuses the terminal type that TERM names.
std::string CannotUseType() {
    const char* type = std::getenv("TERM");
    return std::string("quire: cannot use the terminal type \"") + (type ? type : "") + "\"";
}

// The one line that refuses a terminal of the given size.
std::string TooSmall(int columns, int rows) {
    return "quire: the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
           "; quire needs at least 80 columns and 24 rows";
}

// The size check made before curses starts, so that a terminal that will not
// do is left as it was. A terminal that does not tell its size is let through:
// curses finds the size another way and OpenDisplay checks it again.
bool TerminalWillDo(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "quire: standard input and standard output must be a terminal";
        return false;
    }
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
        (size.ws_col < Columns || size.ws_row < MinimumRows)) {
        error = TooSmall(size.ws_col, size.ws_row);
        return false;
    }
    return true;
}

// True when the terminal description has the string capability.
bool HasCapability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

// Why curses, once started, cannot show the grid: a terminal that cannot place
// its cursor (TERM=dumb) or is too small. Empty when it can.
std::string WhyUnusable() {
    if (!HasCapability("cup")) return CannotUseType() + ": it cannot place the cursor";
    if (LINES < MinimumRows || COLS < Columns) return TooSmall(COLS, LINES);
    return {};
}

// Starts curses on the terminal in the modes the viewer reads keys in.
bool StartCurses(std::string& error) {
    // The size the terminal tells wins over LINES and COLUMNS left in the
    // environment, which go stale when the window is resized.
    use_tioctl(TRUE);
    Terminal.screen = newterm(nullptr, stdout, stdin);
    if (Terminal.screen == nullptr) {
        error = CannotUseType();
        return false;
    }
    error = WhyUnusable();
    if (!error.empty()) {
        endwin();
        delscreen(Terminal.screen);
        Terminal.screen = nullptr;
        return false;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    typeahead(-1);  // keys are read elsewhere: a present is never cut short by waiting input
    const char* noColour = std::getenv("NO_COLOR");
    if (has_colors() && (noColour == nullptr || *noColour == '\0')) {
        start_color();
        ChooseColours();
    }
    Terminal.rows = std::min(LINES, MaximumRows);
    terminal::LookUpKeyCodes();
    terminal::PrepareRestore();
    return true;
}

// Gives curses the size the terminal tells now (keys are read without curses,
// which so never sees a resize itself).
void TakeTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0)
        resize_term(size.ws_row, size.ws_col);
}

// Holds SIGWINCH off while the viewer has the terminal: the keyboard lets it
// in only while it waits, so that no resize is missed between two waits. A
// child program started after CloseDisplay gets it as usual.
void HoldResizeSignal(bool hold) {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &resize, nullptr);
}

}  // namespace

// Takes the terminal over, or takes it back after a child program had it.
bool OpenDisplay(std::string& error) {
    if (Terminal.open) return true;
    if (!TerminalWillDo(error)) return false;
    if (Terminal.screen == nullptr) {
        terminal::InstallSignalHandlers();
        std::setlocale(LC_ALL, "");
        Terminal.utf8 = terminal::LocaleIsUtf8();
        if (!StartCurses(error)) return false;
    } else {
        // Back from a child program: whatever it left goes, and the terminal
        // may have changed its size meanwhile.
        TakeTerminalSize();
        Terminal.rows = std::min(LINES, MaximumRows);
        clearok(curscr, TRUE);
    }
    Terminal.shownValid = false;
    Terminal.open = true;
    HoldResizeSignal(true);
    return true;
}

// Rows at open or after the last resize, at most 255.
int DisplayRows() { return Terminal.rows; }

// True when cells get colour pairs.
bool DisplayHasColour() { return Terminal.colours != 0; }

// Draws the cells that changed since the last present, then the cursor.
void PresentScreen(const Cell* cells, int rows, int cursorColumn, int cursorRow, bool cursorVisible) {
    if (!Terminal.open) return;
    size_t count = static_cast<size_t>(rows) * Columns;
    if (Terminal.shown.size() != count) {
        Terminal.shown.assign(count, Cell{});
        Terminal.shownValid = false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (Terminal.shownValid && SameCell(cells[i], Terminal.shown[i])) continue;
        Terminal.shown[i] = cells[i];
        DrawCell(static_cast<int>(i), cells[i]);
    }
    Terminal.shownValid = true;
    Terminal.cursorColumn = cursorColumn;
    Terminal.cursorRow = cursorRow;
    Terminal.cursorVisible = cursorVisible;
    SendScreen();
}

// Leaves curses mode: the shell's screen and the normal cursor come back. A
// terminal without an alternate screen (the Linux console) would keep the last
// page under the shell's prompt: it is cleared, and the cursor left at its top.
// When nothing was shown yet (a bad colour parameter), the screen stays as it is.
void CloseDisplay() {
    if (!Terminal.open) return;
    Terminal.open = false;
    HoldResizeSignal(false);
    bool keepsPage = !HasCapability("smcup") && !Terminal.shown.empty();
    if (keepsPage) {
        clear();
        refresh();
    }
    curs_set(1);
    endwin();
    if (keepsPage) {
        putp(tiparm(tigetstr("cup"), 0, 0));
        std::fflush(stdout);
    }
}

// The bell as the terminal description gives it (or its visible flash).
void SoundBell() {
    if (Terminal.open) beep();
}

}  // namespace quire::platform

namespace quire::terminal {

// Takes the terminal's new size, or says on one centred line how large it
// must be while it is too small.
bool FollowTerminalSize() {
    using platform::Terminal;
    platform::TakeTerminalSize();
    clearok(curscr, TRUE);
    if (COLS < platform::Columns || LINES < platform::MinimumRows) {
        constexpr std::string_view Needed = "The terminal must be at least 80x24";
        erase();
        mvaddnstr(LINES / 2, std::max(0, (COLS - static_cast<int>(Needed.size())) / 2), Needed.data(), COLS);
        curs_set(0);
        refresh();
        return false;
    }
    Terminal.rows = std::min(LINES, platform::MaximumRows);
    Terminal.shownValid = false;
    return true;
}

// True when nl_langinfo names the locale's character set UTF-8.
bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The glyph of a byte in Unicode, or its plain stand-in without a UTF-8 locale.
wchar_t ShownGlyph(uint8_t byte, bool utf8) {
    return utf8 ? static_cast<wchar_t>(platform::Cp437Glyphs[byte]) : platform::PlainStandIn(byte);
}

}  // namespace quire::terminal
