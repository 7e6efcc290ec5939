// The end-to-end harness: a pseudo-terminal, libvterm as the terminal, waits
// on the screen's contents with a quiet period, the exit status, and the
// binding of a test manuscript into a copy of build/quire.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "manuscript/encode.h"

// RunWithoutTerminal hands this on, so programs run through pipes inherit the tests' environment,
// while those in a Session start from an empty one.
extern char** environ;

namespace quire::e2e {

namespace {

// How long the terminal must stay silent before WaitFor believes a condition that holds. A shorter
// time may accept a half-drawn screen; a longer one is added to each wait that succeeds before its
// deadline.
constexpr int QuietMs = 40;

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline (0 when it has passed).
int MillisecondsLeft(Clock::time_point deadline) {
    // The cast drops fractions, so less than a whole millisecond left already counts as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The exit code of a wait status: the code, or 128 + the signal.
int ExitCodeOf(int status) {
    // The sum with 128 is the shell's convention: a program ended by SIGTERM, signal 15, gives
    // 143. A status that is neither an exit nor a death by signal gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The palette index of a libvterm colour; -1 for the default.
int ColourIndex(const VTermColor& colour, bool foreground) {
    // Being the default is a flag beside the colour's kind, so it has to be asked first; otherwise
    // a default colour would be reported by the kind it also carries.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;  // a colour given as RGB: quire never sends one
}

// The program's argument vector: program, then the arguments.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    // The pointers borrow the strings' own memory, so program and arguments must outlive the
    // vector's use. The casts only satisfy the type that execv and posix_spawn ask for, and both
    // need the null pointer at the end.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child's side of forkpty: an environment of its own, its directory and
// output, then the program.
[[noreturn]] void StartChild(const Options& options, const std::string& program) {
    // Starting from nothing keeps the tester's own settings out of the program. The variables from
    // the options are set last and overwrite, so a test can replace even TERM, LANG or NO_COLOR.
    clearenv();
    setenv("TERM", options.term.c_str(), 1);
    setenv("LANG", options.lang.c_str(), 1);
    if (options.noColour) setenv("NO_COLOR", "1", 1);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    rlimit noCore{0, 0};  // a crash test leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    std::string directory = options.directory.empty() ? test::BuildDirectory() : options.directory;
    // Failures here leave with _exit, as this is still a fork of the test program: exit would run
    // its handlers and write out its buffered output a second time. 126 stands for a failed
    // preparation and 127, below, for a program that could not be started.
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (!options.stdoutFile.empty()) {
        // The file is opened after the change of directory, so a relative name lies in the
        // program's directory. Only standard output is moved; standard input and errors stay on
        // the terminal.
        int file = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
        close(file);
    }
    std::vector<std::string> arguments = options.arguments;
    // A runner gets the program as its first argument: runner R, program P and argument a give R P
    // a. Without a runner the program is started itself.
    if (!options.runner.empty()) arguments.insert(arguments.begin(), program);
    const std::string& started = options.runner.empty() ? program : options.runner;
    std::vector<char*> argv = ArgumentVector(started, arguments);
    // execv returns only when it fails, and it does not search PATH, so the name must be a path
    // that holds from the new directory.
    execv(started.c_str(), argv.data());
    _exit(127);
}

// libvterm's screen callbacks: only the properties matter (cursor, alternate screen).
int SetTerminalProperty(VTermProp property, VTermValue* value, void* user) {
    // The user pointer is the Session registered by its constructor, so a Session must stay at its
    // address while libvterm can call back. Returning 1 tells libvterm that the property was
    // taken.
    static_cast<Session*>(user)->OnTerminalProperty(property, *value);
    return 1;
}

// libvterm's answers and encoded keys go to the program.
void WriteTerminalAnswer(const char* bytes, size_t length, void* user) {
    static_cast<Session*>(user)->OnTerminalAnswer(bytes, length);
}

// libvterm keeps the pointer to this table instead of copying it, so the table must live as long
// as the sessions do.
const VTermScreenCallbacks ScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = SetTerminalProperty,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// Reads everything from a descriptor until its end.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    // A read error ends the loop just as the end of the data does; what came before it is
    // returned.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

std::string QuirePath() {
    const char* other = std::getenv("QUIRE_E2E_VIEWER");
    return other != nullptr ? other : test::BuildDirectory() + "/quire";
}

std::string ViewerRunner() {
    const char* runner = std::getenv("QUIRE_E2E_RUNNER");
    return runner != nullptr ? runner : "";
}

// The leading byte tells the length, and each further byte carries six bits. U+2713 lies below
// 10000h and takes three bytes: 2713h >> 12 is 2, giving E2h; the middle six bits are 1Ch, giving
// 9Ch; the last six are 13h, giving 93h.
std::string Utf8(char32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Opens the terminal, starts the program on its far side and then sets up libvterm. What the
// program writes meanwhile waits in the terminal until the first Pump. A failure is recorded as a
// test failure and leaves the session marked as hung up and reaped, so that waits do not block and
// the destructor has no process to kill.
Session::Session(const Options& options) : rows_(options.rows), columns_(options.columns) {
    std::string program = options.program.empty() ? QuirePath() : options.program;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int slave = -1;
    // The size is given at creation, so the program finds it right from its first query.
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        hungUp_ = reaped_ = true;
        return;
    }
    modesAtStart_ = TerminalModes();  // before the program can change them
    pid_ = fork();
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    if (pid_ == 0) {
        close(master_);
        // Makes the terminal the child's controlling terminal and its standard input, output and
        // error. The size change signal from Resize reaches the program because of this.
        if (login_tty(slave) != 0) _exit(126);
        StartChild(options, program);
    }
    // The parent must not keep the program's side open: reading the master would then never fail
    // after the program's end, and hungUp_ would never be set.
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);  // a long Send reads between its writes
    if (pid_ < 0) {
        hungUp_ = reaped_ = true;
        return;
    }
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    // The callbacks are in place before the reset, so that the properties it sets reach
    // OnTerminalProperty. The alternate screen has to be enabled explicitly, as libvterm otherwise
    // does not provide it.
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vterm_, WriteTerminalAnswer, this);
}

Session::~Session() {
    // SIGKILL cannot be caught, so the wait after it ends and leaves no zombie. The check of
    // reaped_ matters because a reaped process number may already belong to another process.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vterm_) vterm_free(vterm_);
}

void Session::OnTerminalProperty(VTermProp property, const VTermValue& value) {
    if (property == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value.boolean;
    if (property == VTERM_PROP_ALTSCREEN) {
        altScreen_ = value.boolean;
        // Stays true once set, so a test can still tell after the program's end that the alternate
        // screen was in use for a while.
        altScreenEverUsed_ = altScreenEverUsed_ || value.boolean;
    }
}

void Session::OnTerminalAnswer(const char* bytes, size_t length) { Send({bytes, length}); }

// Does at most one read. True means that bytes arrived and the screen may have changed; false
// means either silence for the whole timeout or a hang-up, which callers tell apart by hungUp_.
bool Session::Pump(int timeoutMs) {
    if (hungUp_) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[65536];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {  // EIO: every holder of the program's side has closed it
        hungUp_ = true;
        return false;
    }
    // The bytes are kept as sent as well as interpreted, so tests can check the sequences
    // themselves through Output and their effect through the screen.
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
    return true;
}

// Reads until the condition holds and the terminal has then been quiet for QuietMs. Bytes that
// arrive in that time cause the condition to be tested again, so a match on a passing state does
// not count. A wait for something that must not happen takes its whole timeout.
bool Session::WaitFor(const std::function<bool(const Session&)>& condition, int timeoutMs) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool holds = condition(*this);
        int left = MillisecondsLeft(deadline);
        // After a hang-up or at the deadline no more is read, and the answer is how the condition
        // stands now, without the quiet period. A hang-up noticed by Pump still leads through one
        // more test of the condition, on the final screen.
        if (hungUp_ || left == 0) return holds;
        if (holds) {
            if (!Pump(std::min(QuietMs, left))) return true;  // quiet: the screen is finished
        } else {
            Pump(left);
        }
    }
}

bool Session::WaitForText(std::string_view text, int timeoutMs) {
    return WaitFor([text](const Session& s) { return s.Contains(text); }, timeoutMs);
}

void Session::Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        // The master does not block, so a write may take only part of the bytes; the loop sends
        // the rest. If it blocked, this side and a program waiting for its own output to be read
        // could hold each other up for good.
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EAGAIN) {  // the program is busy writing: read what it wrote
            // Ten silent milliseconds are no reason to give up, since the program may just be
            // slow; only a hang-up is.
            if (!Pump(10) && hungUp_) return;
            continue;
        }
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// libvterm encodes the key by the modes the program has set, and the bytes go out through
// WriteTerminalAnswer. The same holds for Type.
void Session::Press(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(vterm_, key, modifiers); }

void Session::Type(char32_t character, VTermModifier modifiers) {
    vterm_keyboard_unichar(vterm_, static_cast<uint32_t>(character), modifiers);
}

void Session::Resize(int rows, int columns) {
    // Has to be compared before rows_ takes the new value.
    const bool fewerRows = rows < rows_;
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before the kernel tells the program, so a frame drawn for the new
    // size meets a screen of that size.
    vterm_set_size(vterm_, rows, columns);
    // libvterm 0.1.4 cuts only the bottom of a scroll region to the new size:
    // a region whose top is past the new last row stays behind, and the next
    // scroll moves a negative number of bytes. The terminal here gives such a
    // region up (which puts the cursor home), as the program's next frame, a
    // clear, sets both anew anyway. Saving the cursor around it would take the
    // one place the alternate screen keeps the shell's cursor in.
    if (fewerRows) {
        // The size less one leaves out the literal's closing zero byte; just the three bytes of
        // the sequence are written.
        static constexpr char RegionReset[] = "\x1b[r";
        vterm_input_write(vterm_, RegionReset, sizeof RegionReset - 1);
    }
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
}

ScreenCell Session::Cell(int column, int row) const {
    VTermScreenCell cell{};
    // Columns and rows count from 1 here and from 0 in libvterm, which also takes the row first:
    // Cell(1, 25) reads row 24, column 0.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenCell result;
    // A cell never written to has no character and counts as a blank. Only the first code point is
    // taken, so combining marks do not show up in the texts.
    result.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    result.fore = ColourIndex(cell.fg, true);
    result.back = ColourIndex(cell.bg, false);
    result.bold = cell.attrs.bold;
    result.underline = cell.attrs.underline != 0;
    result.reverse = cell.attrs.reverse;
    // Two colours in reverse video show as the two swapped: the cell looks so.
    if (result.reverse && result.fore >= 0 && result.back >= 0) {
        // A cell with foreground 7 on background 4 in reverse is reported as 4 on 7 without
        // reverse, so it equals one drawn directly in those colours. With a default colour, -1,
        // the swap is left out and reverse stays set.
        std::swap(result.fore, result.back);
        result.reverse = false;
    }
    return result;
}

std::string Session::RowText(int row) const {
    std::string text;
    // Every column adds one glyph, so the row keeps its trailing blanks. A glyph outside ASCII
    // takes several bytes, so a byte offset in the text is not always a column.
    for (int column = 1; column <= columns_; ++column) text += Utf8(Cell(column, row).glyph);
    return text;
}

std::string Session::ScreenText() const {
    std::string text;
    // The line break after each row keeps Contains from finding a text that runs from the end of
    // one row into the next.
    for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
    return text;
}

bool Session::Contains(std::string_view text) const { return ScreenText().find(text) != std::string::npos; }

bool Session::CursorVisible() const { return cursorVisible_; }

int Session::CursorColumn() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

int Session::CursorRow() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

// Puts the line settings into one string, the four flag words in hex and then the control
// characters, so that the state before and after a run can be compared as a whole. If they cannot
// be read, the error text takes their place and shows up in the comparison.
std::string Session::TerminalModes() const {
    termios modes{};
    if (tcgetattr(master_, &modes) != 0) return "tcgetattr: " + std::string(std::strerror(errno));
    char text[32];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", modes.c_iflag, modes.c_oflag, modes.c_cflag,
                  modes.c_lflag);
    std::string form = text;
    for (cc_t c : modes.c_cc) {
        std::snprintf(text, sizeof text, ":%x", c);
        form += text;
    }
    return form;
}

const std::string& Session::ModesAtStart() const { return modesAtStart_; }

bool Session::AltScreen() const { return altScreen_; }
bool Session::AltScreenEverUsed() const { return altScreenEverUsed_; }
const std::string& Session::Output() const { return output_; }
pid_t Session::Pid() const { return pid_; }
int Session::Rows() const { return rows_; }
int Session::Columns() const { return columns_; }

// Gives the exit code, or -1 when the time is over and the process still runs; it is then not
// reaped, so a later call can wait on. The code is kept, and calling again after the exit returns
// the same one.
int Session::WaitForExit(int timeoutMs) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        int status = 0;
        // Asking without blocking lets the loop keep emptying the terminal between the checks.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            exitCode_ = ExitCodeOf(status);
            break;
        }
        int left = MillisecondsLeft(deadline);
        if (left == 0) return -1;
        // Keep reading, so that a program blocked on a full terminal can go on;
        // once the terminal is closed, wait for the process in small steps.
        if (!Pump(std::min(left, 100)) && hungUp_) poll(nullptr, 0, std::min(left, 5));
    }
    // The program's last output can still be in the terminal after its exit. Reading it here makes
    // AltScreen, Output and the screen final before the caller looks at them.
    while (Pump(0)) {
    }
    return exitCode_;
}

PipedRun RunWithoutTerminal(const std::string& program, const std::vector<std::string>& arguments) {
    PipedRun run;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input a program that tries to read finds the end at once instead of
    // waiting for the tester's keyboard.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv = ArgumentVector(program, arguments);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and leaves errno out of it, hence
    // strerror(failed) below. The program must be given as a path, as PATH is not searched.
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the writing ends must be closed before ReadAll, which otherwise would
    // never see the end of either pipe.
    close(out[1]);
    close(err[1]);
    if (failed != 0) {
        ADD_FAILURE() << "posix_spawn " << program << ": " << std::strerror(failed);
    } else {
        run.out = ReadAll(out[0]);  // small outputs: a pipe holds them while the other is read
        run.err = ReadAll(err[0]);
        int status = 0;
        // The wait comes after the reading, as a program blocked on a full pipe would never exit.
        waitpid(pid, &status, 0);
        run.exitCode = ExitCodeOf(status);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

PipedRun RunViewerWithoutTerminal(const std::vector<std::string>& arguments) {
    const std::string runner = ViewerRunner();
    if (runner.empty()) return RunWithoutTerminal(QuirePath(), arguments);
    // The runner is the program started here, so the viewer's path becomes the first of its
    // arguments, in the same order as in StartChild.
    std::vector<std::string> words{QuirePath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunWithoutTerminal(runner, words);
}

std::string BindViewer(const std::vector<uint8_t>& areas, const std::string& directory) {
    std::string output = directory + "/quire";
    std::string error;
    // A failed binding is recorded but does not stop the test; the path is returned all the same.
    if (!encode::BindIntoExecutable(QuirePath(), output, areas, error)) ADD_FAILURE() << "binding: " << error;
    return output;
}

Options RunIn(const std::string& program, const std::string& directory) {
    Options options;
    options.program = program;
    options.directory = directory;
    return options;
}

// The program's path is made from directory, so the class must declare directory before program:
// members are initialised in the order of declaration, whatever the list says.
BoundViewer::BoundViewer(const std::vector<uint8_t>& areas) : program(BindViewer(areas, directory.path)) {}

Options BoundViewer::Options() const { return RunIn(program, directory.path); }

int Ansi(int pcColour) {
    constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The PC's colours have blue in bit 0 and red in bit 2, ANSI's the other way round, so the
    // table swaps those two bits. Blue 1 becomes 4 and brown 6 becomes 3; bit 3, the brightness,
    // is added back, so 12 becomes 1 + 8 = 9.
    return Order[pcColour & 7] + (pcColour & 8);
}

// The text must be at most 80 bytes long, as the unsigned count of blanks would wrap below zero.
// Bytes are counted, so the result is 80 columns wide just for ASCII.
std::string Padded(std::string_view text) { return std::string(text) + std::string(80 - text.size(), ' '); }

namespace {

// One cell as a failure message shows it.
std::string CellText(const ScreenCell& cell) {
    return "'" + Utf8(cell.glyph) + "' " + std::to_string(cell.fore) + "/" + std::to_string(cell.back) +
           (cell.bold ? " bold" : "") + (cell.underline ? " underline" : "") +
           (cell.reverse ? " reverse" : "");
}

// True when two cells look alike.
bool SameCell(const ScreenCell& a, const ScreenCell& b) {
    return a.glyph == b.glyph && a.fore == b.fore && a.back == b.back && a.bold == b.bold &&
           a.underline == b.underline && a.reverse == b.reverse;
}

}  // namespace

// Returns an empty string when the screens look alike, otherwise one line for each differing row
// and one for the cursor. Different sizes end the comparison at once, since the cells then have no
// counterparts.
std::string ScreenDifference(const Session& expected, const Session& shown, bool throughWine) {
    if (expected.Rows() != shown.Rows() || expected.Columns() != shown.Columns())
        return "size " + std::to_string(expected.Columns()) + "x" + std::to_string(expected.Rows()) +
               " against " + std::to_string(shown.Columns()) + "x" + std::to_string(shown.Rows()) + "\n";
    std::string differences;
    for (int row = 1; row <= expected.Rows(); ++row) {
        for (int column = 1; column <= expected.Columns(); ++column) {
            ScreenCell want = expected.Cell(column, row), have = shown.Cell(column, row);
            if (throughWine) {
                // A default foreground counts as light grey here. A default or black background
                // takes over the expected one, so in this mode such a cell cannot differ in its
                // background.
                if (have.fore == -1) have.fore = Ansi(7);
                if (have.back == -1 || have.back == Ansi(0)) have.back = want.back;
            }
            if (SameCell(want, have)) continue;
            differences += "row " + std::to_string(row) + " column " + std::to_string(column) +
                           ": expected " + CellText(want) + ", shown " + CellText(have) + "\n";
            break;  // the first difference of a row tells enough
        }
    }
    // The cursor's place is compared only while both show it; where a hidden cursor stands makes
    // no difference.
    if (expected.CursorVisible() != shown.CursorVisible() ||
        (expected.CursorVisible() &&
         (expected.CursorColumn() != shown.CursorColumn() || expected.CursorRow() != shown.CursorRow())))
        differences += "cursor expected " + std::string(expected.CursorVisible() ? "shown" : "hidden") +
                       " at " + std::to_string(expected.CursorColumn()) + "," +
                       std::to_string(expected.CursorRow()) + ", shown " +
                       std::string(shown.CursorVisible() ? "shown" : "hidden") + " at " +
                       std::to_string(shown.CursorColumn()) + "," + std::to_string(shown.CursorRow()) + "\n";
    return differences;
}

bool ShowsKeyHints(const Session& s) { return s.RowText(s.Rows()).starts_with(" L:"); }

void Answer(Session& quire, std::string_view keys, std::string_view next, int timeoutMs) {
    quire.Send(keys);
    // The assertion leaves only this function, so the caller goes on after a failure. The text
    // should not be on the screen before the keys are sent, as the wait could then end before they
    // take effect.
    ASSERT_TRUE(quire.WaitForText(next, timeoutMs)) << "after " << keys << ":\n" << quire.ScreenText();
}

std::string NextCreated(int watch, int timeoutMs) {
    pollfd ready{watch, POLLIN, 0};
    // A timeout gives an empty name, as does an event without one.
    if (poll(&ready, 1, timeoutMs) != 1) return {};
    // The buffer is read as inotify_event, so it needs that type's alignment. One read may bring
    // several events; the name returned is the first one's.
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    const auto* event = reinterpret_cast<const inotify_event*>(events);
    // The name is padded with zero bytes up to len, so it is taken as a C string and not by its
    // length.
    return got > static_cast<ssize_t>(sizeof *event) && event->len > 0 ? std::string(event->name)
                                                                       : std::string();
}

}  // namespace quire::e2e
