// The viewer's screen on the Windows console: a screen buffer of its own, made
// active while the viewer shows, whose cells take the grid's characters (as
// their code page 437 glyphs) and attributes as they are, row by row, only the
// rows that changed. The reader's own buffer and modes come back at the end.
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

constexpr int Columns = 80;
constexpr int MinimumRows = 24;
constexpr int MaximumRows = 255;

struct ConsoleDisplay {
    HANDLE screen = INVALID_HANDLE_VALUE;  // the viewer's own screen buffer
    DWORD foundInputMode = 0;
    bool open = false;
    bool colour = true;
    int width = 0, height = 0;  // the window's size the buffer was made for
    std::vector<Cell> shown;    // what the buffer shows, rows x 80; empty: unknown
    int cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = true;
    bool cursorKnown = false;
};
ConsoleDisplay Display;

// The input modes the viewer reads in: key events with every key, Ctrl-C
// among them, no echo or line editing, and the window's size changes.
constexpr DWORD ViewerInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// The line that refuses a console of the given size.
std::string TooSmall(int width, int height) {
    return "quire: the console window is " + std::to_string(width) + "x" + std::to_string(height) +
           "; quire needs at least 80 columns and 24 rows";
}

// Forgets what the buffer shows, so that the next present draws everything.
void ForgetScreen() {
    Display.shown.clear();
    Display.cursorKnown = false;
}

// Makes the viewer's buffer exactly as large as the window, so that it has no
// scroll bars and every row the viewer draws is in view.
void TakeSize(int width, int height) {
    Display.width = width;
    Display.height = height;
    const COORD size{static_cast<SHORT>(width), static_cast<SHORT>(height)};
    const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    // A change of the buffer's size is itself a WINDOW_BUFFER_SIZE_EVENT: the
    // size is set only when it differs, or each resize would bring another.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(Display.screen, &info);
    if (info.dwSize.X != size.X || info.dwSize.Y != size.Y) {
        // A buffer cannot be smaller than its window, nor the window larger
        // than the buffer: one order or the other works whichever way it moved.
        if (!SetConsoleScreenBufferSize(Display.screen, size)) {
            SetConsoleWindowInfo(Display.screen, TRUE, &window);
            SetConsoleScreenBufferSize(Display.screen, size);
        }
        SetConsoleWindowInfo(Display.screen, TRUE, &window);
    }
    ForgetScreen();
}

// The attribute a cell gets: the grid's own with colours, else light grey on
// black, or black on light grey for a cell with a background.
WORD ShownAttribute(uint8_t attribute) {
    if (Display.colour) return attribute;
    const WORD bright = attribute & 0x08;
    return (attribute & 0x70) != 0 ? 0x70 : static_cast<WORD>(0x07 | bright);
}

// Writes rows first to last (0-based) of the grid into the buffer in one call.
void WriteRows(const Cell* cells, int first, int last) {
    std::vector<CHAR_INFO> out(static_cast<size_t>((last - first + 1) * Columns));
    for (size_t i = 0; i < out.size(); ++i) {
        const Cell& cell = cells[first * Columns + static_cast<int>(i)];
        out[i].Char.UnicodeChar = console::ShownGlyph(cell.character);
        out[i].Attributes = ShownAttribute(cell.attribute);
    }
    SMALL_RECT region{0, static_cast<SHORT>(first), Columns - 1, static_cast<SHORT>(last)};
    WriteConsoleOutputW(Display.screen, out.data(), {Columns, static_cast<SHORT>(last - first + 1)}, {0, 0},
                        &region);
}

// True when row r of the grid differs from what the buffer shows.
bool RowChanged(const Cell* cells, int r) {
    if (Display.shown.empty()) return true;
    const Cell* shown = Display.shown.data() + r * Columns;
    const Cell* wanted = cells + r * Columns;
    return !std::equal(wanted, wanted + Columns, shown, [](const Cell& a, const Cell& b) {
        return a.character == b.character && a.attribute == b.attribute;
    });
}

// Moves and shows or hides the cursor, where that changed.
void PlaceCursor(int column, int row, bool visible) {
    if (Display.cursorKnown && Display.cursorVisible == visible && Display.cursorColumn == column &&
        Display.cursorRow == row)
        return;
    SetConsoleCursorPosition(Display.screen, {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
    const CONSOLE_CURSOR_INFO info{25, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(Display.screen, &info);
    Display.cursorColumn = column;
    Display.cursorRow = row;
    Display.cursorVisible = visible;
    Display.cursorKnown = true;
}

// The checks made before the console is touched: a console on both standard
// handles, and at the first open a window of at least 80x24.
bool ConsoleWillDo(std::string& error, bool first) {
    DWORD mode = 0;
    if (!GetConsoleMode(console::InputHandle(), &mode) || !GetConsoleMode(console::OutputHandle(), &mode)) {
        error = "quire: standard input and standard output must be a console";
        return false;
    }
    int width = 0, height = 0;
    console::WindowSize(width, height);
    if (first && (width < Columns || height < MinimumRows)) {
        error = TooSmall(width, height);
        return false;
    }
    return true;
}

}  // namespace

// Takes the console over, or takes it back after a child program: the
// viewer's buffer made (once) and made active, the input modes set. The
// buffer's cells change only with the first present.
bool OpenDisplay(std::string& error) {
    if (Display.open) return true;
    const bool first = Display.screen == INVALID_HANDLE_VALUE;
    if (!ConsoleWillDo(error, first)) return false;
    if (first) {
        const char* noColour = std::getenv("NO_COLOR");
        Display.colour = noColour == nullptr || *noColour == '\0';
        Display.screen =
            CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (Display.screen == INVALID_HANDLE_VALUE) {
            error = "quire: cannot make a screen buffer on the console";
            return false;
        }
    }
    GetConsoleMode(console::InputHandle(), &Display.foundInputMode);
    // The handler gives back the modes just kept, so it comes after them.
    if (first) console::InstallControlHandler();
    SetConsoleMode(console::InputHandle(), ViewerInputMode);
    SetConsoleActiveScreenBuffer(Display.screen);
    int width = 0, height = 0;
    console::WindowSize(width, height);
    TakeSize(width, height);
    Display.open = true;
    return true;
}

// The window's height now, 24 to 255.
int DisplayRows() { return std::clamp(Display.height, MinimumRows, MaximumRows); }

// True when cells get colours: NO_COLOR is unset or empty.
bool DisplayHasColour() { return Display.colour; }

// Each run of changed rows goes out in one WriteConsoleOutputW.
void PresentScreen(const Cell* cells, int rows, int cursorColumn, int cursorRow, bool cursorVisible) {
    if (!Display.open) return;
    rows = std::min(rows, Display.height);
    for (int r = 0; r < rows;) {
        if (!RowChanged(cells, r)) {
            ++r;
            continue;
        }
        int last = r;
        while (last + 1 < rows && RowChanged(cells, last + 1)) ++last;
        WriteRows(cells, r, last);
        r = last + 1;
    }
    Display.shown.assign(cells, cells + rows * Columns);
    Display.shown.resize(static_cast<size_t>(Display.height * Columns), Cell{' ', 0x07});
    PlaceCursor(cursorColumn, cursorRow, cursorVisible);
}

// The console's own bell, rung through the viewer's buffer.
void SoundBell() {
    if (!Display.open) return;
    DWORD written = 0;
    WriteConsoleW(Display.screen, L"\a", 1, &written, nullptr);
}

// Gives the console back; the viewer's buffer stays for the next open, which
// draws everything again.
void CloseDisplay() {
    if (!Display.open) return;
    Display.open = false;
    console::RestoreConsoleNow();
}

}  // namespace quire::platform

namespace quire::console {

using platform::Display;

// Every glyph of code page 437 lies in the Basic Multilingual Plane.
wchar_t ShownGlyph(uint8_t byte) { return static_cast<wchar_t>(platform::Cp437Glyphs[byte]); }

// The handles are asked once: a child program may change the standard ones.
HANDLE InputHandle() {
    static const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return input;
}

HANDLE OutputHandle() {
    static const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return output;
}

// The window of the reader's buffer, which the viewer's buffer follows.
void WindowSize(int& width, int& height) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE shown = Display.open ? Display.screen : OutputHandle();
    if (!GetConsoleScreenBufferInfo(shown, &info) && !GetConsoleScreenBufferInfo(OutputHandle(), &info)) {
        width = height = 0;
        return;
    }
    width = info.srWindow.Right - info.srWindow.Left + 1;
    height = info.srWindow.Bottom - info.srWindow.Top + 1;
}

// The reader's buffer made active again and the input modes put back: the
// reader's screen is as it was before the viewer started.
void RestoreConsoleNow() {
    SetConsoleActiveScreenBuffer(OutputHandle());
    SetConsoleMode(InputHandle(), Display.foundInputMode);
}

// One centred line on a cleared buffer; the next present draws everything.
bool FollowConsoleSize() {
    int width = 0, height = 0;
    WindowSize(width, height);
    if (width >= platform::Columns && height >= platform::MinimumRows) {
        platform::TakeSize(width, height);
        return true;
    }
    platform::TakeSize(std::max(width, 1), std::max(height, 1));
    const std::wstring line = L"The console must be at least 80x24";
    DWORD written = 0;
    FillConsoleOutputCharacterW(Display.screen, L' ', static_cast<DWORD>(width * height), {0, 0}, &written);
    FillConsoleOutputAttribute(Display.screen, 0x07, static_cast<DWORD>(width * height), {0, 0}, &written);
    const int shown = std::min(static_cast<int>(line.size()), std::max(width, 1));
    WriteConsoleOutputCharacterW(Display.screen, line.data(), static_cast<DWORD>(shown),
                                 {static_cast<SHORT>((width - shown) / 2), static_cast<SHORT>(height / 2)},
                                 &written);
    return false;
}

}  // namespace quire::console
