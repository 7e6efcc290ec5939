// Reading keys from the terminal: a blocking get_wch of curses started for
// input alone (no processor use while no key comes), the Esc-then-letter form
// of Alt, the keys read ahead by the zero-time test, and the key codes that
// differ from terminal to terminal.
#define NCURSES_WIDECHAR 1
#include "platform/keyboard.h"

#include <curses.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/terminal/key_decode.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

struct TerminalKeyboard {
    terminal::RuntimeKeyCodes codes;
    std::deque<KeyEvent> pending;  // keys read ahead: by KeyWaiting, or right after an Esc
};
TerminalKeyboard Keys;

// One Ctrl cursor key found by its terminfo name, with the sequences of the
// common terminals to teach curses when the description lacks the key.
struct NamedKey {
    const char* capability;
    const char* alternates[2];
    int terminal::RuntimeKeyCodes::*code;
};
constexpr NamedKey CtrlKeys[] = {
    {"kLFT5", {"\033[1;5D", "\033Od"}, &terminal::RuntimeKeyCodes::ctrlLeft},
    {"kRIT5", {"\033[1;5C", "\033Oc"}, &terminal::RuntimeKeyCodes::ctrlRight},
    {"kEND5", {"\033[1;5F", "\033[8^"}, &terminal::RuntimeKeyCodes::ctrlEnd},
    {"kNXT5", {"\033[6;5~", "\033[6^"}, &terminal::RuntimeKeyCodes::ctrlPgDn},
    {"kHOM5", {"\033[1;5H", "\033[7^"}, &terminal::RuntimeKeyCodes::ctrlHome},
    {"kPRV5", {"\033[5;5~", "\033[5^"}, &terminal::RuntimeKeyCodes::ctrlPgUp},
};

// Sequences that terminals under a wrong TERM send for keys with fixed codes.
struct AlternateSequence {
    const char* sequence;
    int code;
};
constexpr AlternateSequence Alternates[] = {
    {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},    {"\033OF", KEY_END},
    {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
};

// A key code above curses' own that no sequence and no terminfo name uses yet.
int FreeKeyCode() {
    for (int code = KEY_MAX + 1;; ++code) {
        char* bound = keybound(code, 0);
        std::free(bound);
        if (bound == nullptr && keyname(code) == nullptr) return code;
    }
}

// The curses code of a Ctrl cursor key: the terminal's own, or a free code
// that the common sequences are taught to give.
int CodeOf(const NamedKey& key) {
    const char* sequence = tigetstr(key.capability);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) {
        int code = key_defined(sequence);
        if (code > 0) return code;
    }
    int code = FreeKeyCode();
    for (const char* alternate : key.alternates)
        if (key_defined(alternate) == 0) define_key(alternate, code);
    return code;
}

// Waits at most the time limit (none: without end) until input is there.
// SIGWINCH is held off everywhere but in this wait (see OpenDisplay), so a
// resize that came while keys were handled is taken here, never missed by a
// read just begun; curses then takes the new size and queues KEY_RESIZE.
// True when input (or the terminal's end) is there.
bool WaitForInput(const timespec* limit) {
    sigset_t letIn;
    pthread_sigmask(SIG_SETMASK, nullptr, &letIn);
    sigdelset(&letIn, SIGWINCH);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ppoll(&input, 1, limit, &letIn);
    if (ready < 0 && errno == EINTR) doupdate();  // where curses takes the new size
    return ready > 0;
}

// Reads one curses event, waiting at most milliseconds (-1: as long as it
// takes). False when none came in that time.
bool ReadEvent(int milliseconds, terminal::CursesKey& event) {
    // A wait without end reads only once input is there; first curses is asked
    // without waiting, as it may hold bytes read ahead or a KEY_RESIZE.
    for (int wait = std::max(milliseconds, 0);;) {
        timeout(wait);
        wint_t value = 0;
        errno = 0;
        int status = get_wch(&value);
        if (status != ERR) {
            event = {status == KEY_CODE_YES, static_cast<int>(value)};
            return true;
        }
        if (milliseconds >= 0) return false;
        if (wait < 0 && errno != EINTR) EndProgram(128 + SIGHUP);  // the terminal is gone: nothing will come
        wait = WaitForInput(nullptr) ? -1 : 0;
    }
}

// Reads, without waiting, the rest of an escape sequence whose Esc and
// introducer came already, up to its final byte. False when nothing followed.
bool SkipSequence() {
    terminal::CursesKey event;
    bool any = false;
    while (ReadEvent(0, event)) {
        any = true;
        if (terminal::EndsSequence(event)) break;
    }
    return any;
}

// The next key within the wait (see ReadEvent), skipping events that are no
// key; a resize is keys::Resize. An escape sequence that curses did not know
// is no key either: its bytes must not act as Esc and letters. An Esc with a
// letter right behind it is that letter's Alt key; another key right behind
// it waits among the pending.
std::optional<KeyEvent> NextKey(int milliseconds) {
    terminal::CursesKey event;
    while (ReadEvent(milliseconds, event)) {
        if (event.isKeyCode && event.value == KEY_RESIZE) return KeyEvent{keys::Resize, true};
        std::optional<KeyEvent> key = terminal::KeyFromCurses(event, Keys.codes);
        if (!key) {
            if (!event.isKeyCode && event.value > 0x7F) SoundBell();  // typed, but code page 437 lacks it
            continue;
        }
        if (key->extended || key->code != keys::Esc) return key;
        std::optional<KeyEvent> follower = NextKey(0);
        if (!follower) return key;
        if (terminal::OpensSequence(*follower) && SkipSequence()) continue;
        if (std::optional<KeyEvent> alt = terminal::AltKey(*follower)) return alt;
        Keys.pending.push_back(*follower);
        return key;
    }
    return std::nullopt;
}

// The next key: one read ahead, or the next the terminal sends.
KeyEvent NextKeyEvent() {
    if (!Keys.pending.empty()) {
        KeyEvent waiting = Keys.pending.front();
        Keys.pending.pop_front();
        return waiting;
    }
    std::optional<KeyEvent> key;
    while (!key) key = NextKey(-1);
    return *key;
}

// True for the event of a resize.
bool IsResizeEvent(const KeyEvent& key) { return key.extended && key.code == keys::Resize; }

// Reads keys while the terminal is too small for the grid, until a resize
// makes it large enough; the keys wait, in order, to come after that resize
// (the rest of a long burst is dropped).
void HoldKeysWhileTooSmall() {
    constexpr size_t HeldKeys = 64;
    std::deque<KeyEvent> held;
    for (;;) {
        KeyEvent key = NextKeyEvent();
        if (IsResizeEvent(key)) {
            if (terminal::FollowTerminalSize()) break;
        } else if (held.size() < HeldKeys) {
            held.push_back(key);
        }
    }
    Keys.pending.insert(Keys.pending.end(), held.begin(), held.end());
}

}  // namespace

// The next key. A resize comes as keys::Resize once the terminal is at least
// 80x24; while it is smaller, the keys typed wait behind it.
KeyEvent WaitForKey() {
    KeyEvent key = NextKeyEvent();
    if (IsResizeEvent(key) && !terminal::FollowTerminalSize()) HoldKeysWhileTooSmall();
    return key;
}

// Reads ahead without waiting: true when a key has come. A resize that came
// meanwhile is taken too, so that a long scan between key waits follows it.
bool KeyWaiting() {
    if (Keys.pending.empty()) {
        constexpr timespec Now{0, 0};
        WaitForInput(&Now);
        if (std::optional<KeyEvent> key = NextKey(0)) Keys.pending.push_front(*key);
    }
    return !Keys.pending.empty();
}

// Sleeps; keys typed meanwhile wait in the terminal.
void Pause(int milliseconds) { napms(milliseconds); }

}  // namespace quire::platform

namespace quire::terminal {

// Starts curses as the key reader alone: the display has set the terminal's
// modes and draws through terminfo itself, so curses' own output is thrown
// away. Then teaches it the other forms of the fixed keys and finds the Ctrl keys.
void StartKeyReader() {
    using platform::Keys;
    FILE* discarded = std::fopen("/dev/null", "w");
    if (discarded == nullptr || newterm(nullptr, discarded, stdin) == nullptr) platform::EndProgram(1);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    for (const platform::AlternateSequence& alternate : platform::Alternates)
        if (key_defined(alternate.sequence) == 0) define_key(alternate.sequence, alternate.code);
    for (const platform::NamedKey& key : platform::CtrlKeys) Keys.codes.*key.code = platform::CodeOf(key);
}

}  // namespace quire::terminal
