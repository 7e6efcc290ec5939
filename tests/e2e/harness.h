// The end-to-end harness: a program started in a pseudo-terminal of a chosen
// size, its output read back through libvterm as the screen a user would see,
// keys sent as a terminal sends them, and the exit status at the end.
//
// Typical use:
//     e2e::Session quire({});                          // build/quire, 80x25, colour
//     ASSERT_TRUE(quire.WaitForText(" L: ")) << quire.ScreenText();
//     quire.Press(VTERM_KEY_PAGEDOWN);                 // or Send("\x1b[6~"), Type('q')
//     ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(25).find("45") !=
//     std::string::npos; })); EXPECT_EQ(quire.Cell(1, 25).back, 7);            // colours as palette indices
//     quire.Type('q');
//     EXPECT_EQ(quire.WaitForExit(), 0);
//
// Every wait first waits for its condition, then for the program to fall quiet
// (40 ms without output), so that a test reads a finished screen. Rows and
// columns count from 1, as on the viewer's own grid. The program gets an
// environment of its own: nothing of the user's PATH, HOME or locale reaches it.
#pragma once
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/support.h"

namespace quire::e2e {

// The viewer with the default manuscript in it: build/quire, or the viewer
// of another target that QUIRE_E2E_VIEWER names.
std::string QuirePath();

// The program that runs the viewer on this machine, QUIRE_E2E_RUNNER (an
// emulator such as qemu-aarch64-static, by its full path); empty: the viewer
// runs by itself.
std::string ViewerRunner();

struct Options {
    std::string program;  // empty: QuirePath()
    std::vector<std::string> arguments;
    int rows = 25;
    int columns = 80;
    bool noColour = false;                                         // NO_COLOR=1 in the program's environment
    std::string term = "xterm-256color";                           // TERM
    std::string lang = "C.UTF-8";                                  // LANG
    std::vector<std::pair<std::string, std::string>> environment;  // further variables, name and value
    std::string directory;   // working directory; empty: the build directory
    std::string stdoutFile;  // when set, standard output goes to this file instead
    std::string runner = ViewerRunner();  // when set, runs the program (its first argument)
};

// One cell as the terminal shows it. Colours are palette indices (0-7 from
// SGR 30-37, 8-15 from 90-97, or 38;5;n), -1 for the terminal's default.
struct ScreenCell {
    char32_t glyph = U' ';  // a cell never written or erased reads as a space
    int fore = -1, back = -1;
    bool bold = false, underline = false, reverse = false;
};

// A program running in a pseudo-terminal. It is killed if still running when
// the session ends. A failure to start fails the test.
struct Session {
    explicit Session(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads output until the condition holds and the program has fallen quiet.
    // False when the time ran out (or the program ended) with the condition false.
    bool WaitFor(const std::function<bool(const Session&)>& condition, int timeoutMs = 5000);
    // WaitFor the UTF-8 text anywhere on the screen.
    bool WaitForText(std::string_view text, int timeoutMs = 5000);

    // Keys: raw bytes, or a key or character as the terminal (libvterm, in the
    // modes the program has set) encodes it.
    void Send(std::string_view bytes);
    void Press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
    void Type(char32_t character, VTermModifier modifiers = VTERM_MOD_NONE);
    // Gives the terminal a new size, as a user dragging its window does.
    void Resize(int rows, int columns);

    ScreenCell Cell(int column, int row) const;
    std::string RowText(int row) const;  // the row's glyphs in UTF-8, every column
    std::string ScreenText() const;      // every row, each ended by '\n': for failure messages
    bool Contains(std::string_view text) const;
    bool CursorVisible() const;
    int CursorColumn() const;
    int CursorRow() const;
    // The terminal's modes in the form of stty -g, now and as the pseudo-terminal
    // had them before the program started.
    std::string TerminalModes() const;
    const std::string& ModesAtStart() const;
    bool AltScreen() const;             // the alternate screen is in use now
    bool AltScreenEverUsed() const;     // it was entered at some time
    const std::string& Output() const;  // every byte the program wrote

    // Waits for the program to end: its exit code, 128 + the signal that ended
    // it, or -1 when it was still running after the time.
    int WaitForExit(int timeoutMs = 5000);
    pid_t Pid() const;
    int Rows() const;
    int Columns() const;

    // libvterm's callbacks reach the session through these.
    void OnTerminalProperty(VTermProp property, const VTermValue& value);
    void OnTerminalAnswer(const char* bytes, size_t length);

  private:
    bool Pump(int timeoutMs);  // reads what came within the time; false when nothing did

    pid_t pid_ = -1;
    int master_ = -1;
    int rows_, columns_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    std::string modesAtStart_;
    bool hungUp_ = false;  // the program's side of the terminal is closed
    bool reaped_ = false;
    int exitCode_ = -1;
    bool cursorVisible_ = true, altScreen_ = false, altScreenEverUsed_ = false;
};

// A program run without any terminal: standard input from /dev/null,
// standard output and error captured.
struct PipedRun {
    int exitCode = -1;
    std::string out, err;
};
PipedRun RunWithoutTerminal(const std::string& program, const std::vector<std::string>& arguments);
// The same for QuirePath(), through its runner.
PipedRun RunViewerWithoutTerminal(const std::vector<std::string>& arguments);

// A copy of build/quire in the directory with the areas bound into it (fails
// the test when binding fails). Returns the copy's path.
std::string BindViewer(const std::vector<uint8_t>& areas, const std::string& directory);

// Options that run the program with the directory as its working directory.
Options RunIn(const std::string& program, const std::string& directory);

// A copy of build/quire with the areas bound into it, in a fresh directory
// that it also runs in.
struct BoundViewer {
    explicit BoundViewer(const std::vector<uint8_t>& areas);
    e2e::Options Options() const;

    test::ScratchDirectory directory;
    std::string program;
};

// The palette index the terminal reports for a PC colour 0-15 (ANSI numbers
// red and blue the other way round).
int Ansi(int pcColour);

// The text padded with spaces to 80 columns.
std::string Padded(std::string_view text);

// Empty when both sessions show the same screen: size, every cell's glyph,
// colours and video attributes, and the cursor (its place only while shown).
// Otherwise the differences, for a failure message. throughWine takes the
// shown screen as wine 8 draws a console on a terminal: the default colours
// stand for light grey on black, and a background may be lost (wine resets
// every attribute for light grey text and then believes the background still
// set), so a black or default background shown counts as the one expected;
// glyphs, foregrounds, other backgrounds and the cursor are held exactly.
std::string ScreenDifference(const Session& expected, const Session& shown, bool throughWine = false);

// True when the bottom row shows the viewer's key hints.
bool ShowsKeyHints(const Session& s);

// Sends keys, then waits up to timeoutMs for a text to show: a failure of
// the test, with the screen, when it does not.
void Answer(Session& quire, std::string_view keys, std::string_view next, int timeoutMs = 5000);

// Waits up to timeoutMs for something to be created in the directory that
// the inotify descriptor watches (IN_CREATE): the name of the first thing, or
// empty.
std::string NextCreated(int watch, int timeoutMs = 5000);

// The UTF-8 form of a code point.
std::string Utf8(char32_t point);

}  // namespace quire::e2e
