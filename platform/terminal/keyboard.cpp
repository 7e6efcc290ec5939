// Reading keys from the terminal: read(2) and poll on standard input (no
// processor use while no key comes), the bytes decoded by key_decode, the Esc
// delay, changes of the terminal's size as keys::Resize, the hold while the
// terminal is smaller than the viewer needs, and the stop SIGTSTP asks for.
#include "platform/keyboard.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <string>
#include <thread>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/terminal/key_decode.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

constexpr int EscDelayMs = 25;  // a lone Esc is answered this soon
constexpr size_t ReadSize = 4096;
// Keys kept while the terminal is too small; beyond them the bytes wait in the terminal.
constexpr size_t HeldKeysCapacity = 4 * ReadSize;

struct TerminalKeyboard {
    terminal::KeySequences sequences;
    bool sequencesMade = false;  // made at the first wait, once the first screen is out
    terminal::KeyDecoder decoder;
    std::deque<KeyEvent> pending;  // decoded and not yet delivered
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t stopAsked = 0;  // SIGTSTP came: stop at the wait
    volatile sig_atomic_t continued = 0;  // SIGCONT came: take the terminal again
    sigset_t waitMask{};                  // the signal mask of the wait: SIGWINCH, SIGTSTP, SIGCONT let in
};
TerminalKeyboard Keys;

// SIGWINCH: the size is looked at once the wait it ended returns.
void OnResize(int) { Keys.resized = 1; }

// SIGTSTP from outside (Ctrl-Z itself is a key in raw mode): the stop is
// made by the wait it ended, where no frame is half sent.
void OnStop(int) { Keys.stopAsked = 1; }

// SIGCONT after a stop the viewer could not catch (SIGSTOP): the shell had
// the terminal meanwhile, so the wait takes it again.
void OnContinue(int) { Keys.continued = 1; }

// Handles the signal from now on with the handler.
void Watch(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Takes SIGTSTP to the wait, unless whoever started the viewer ignores it.
void WatchStop() {
    struct sigaction found {};
    sigaction(SIGTSTP, nullptr, &found);
    if (found.sa_handler != SIG_IGN) Watch(SIGTSTP, OnStop);
}

// Stops as a terminal program does when SIGTSTP has asked: the terminal given
// back as it was found, the stop itself, and on SIGCONT the terminal taken
// back and everything drawn again at the size it has then (a Resize). A
// terminal gone meanwhile ends the viewer as a hang-up.
void StopWhenAsked() {
    if (!Keys.stopAsked) return;
    Keys.stopAsked = 0;
    CloseDisplay();  // SIGTSTP is let in again with the display closed
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);  // stopped here until SIGCONT
    WatchStop();
    std::string error;
    if (!OpenDisplay(error)) EndProgram(128 + SIGHUP);
    Keys.continued = 0;  // the terminal was just taken afresh
    Keys.resized = 1;
}

// Takes the terminal again after SIGCONT from a stop the viewer did not make
// itself; everything is drawn again at the size the terminal has then.
void TakeTerminalWhenContinued() {
    if (!Keys.continued) return;
    Keys.continued = 0;
    terminal::TakeTerminalAgain();
    Keys.resized = 1;
}

// Makes the signal mask of the wait once: whatever blocks a signal for a
// while elsewhere puts the mask back, so it need not be asked at every wait.
void MakeWaitMask() {
    pthread_sigmask(SIG_SETMASK, nullptr, &Keys.waitMask);
    sigdelset(&Keys.waitMask, SIGWINCH);
    sigdelset(&Keys.waitMask, SIGTSTP);
    sigdelset(&Keys.waitMask, SIGCONT);
}

// Makes the table of the terminal's key sequences at the first wait, once:
// the first screen has gone out by then, and no key is read before it.
void MakeKeyTable() {
    if (Keys.sequencesMade) return;
    Keys.sequences = terminal::TerminalKeySequences();
    Keys.sequencesMade = true;
}

// Waits at most milliseconds (-1: as long as it takes) for input on standard
// input, or only for a resize when input is not wanted. SIGWINCH, SIGTSTP and
// SIGCONT are held off everywhere but in this wait (see OpenDisplay), so one
// that came while keys were handled ends it at once and none is missed. True
// when input came.
bool WaitForInput(int milliseconds, bool wantInput) {
    MakeKeyTable();
    const timespec limit{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    pollfd input{wantInput ? STDIN_FILENO : -1, POLLIN, 0};
    if (ppoll(&input, 1, milliseconds < 0 ? nullptr : &limit, &Keys.waitMask) <= 0) return false;
    return (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) !=
           0;  // input, or its end: the read tells
}

// One bell for the typed characters the decoder dropped since the last one
// (code page 437 lacks them, or they were no UTF-8): once a read, not once a
// byte, so that a flood of them stays quiet enough.
void RingForDropped() {
    if (!Keys.decoder.droppedCharacter) return;
    Keys.decoder.droppedCharacter = false;
    SoundBell();
}

// Reads what standard input holds and decodes it. At the end of input (the
// terminal hung up: EOF or EIO) the program ends as after SIGHUP.
void ReadInput() {
    uint8_t bytes[ReadSize];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
        terminal::DecodeBytes(Keys.decoder, Keys.sequences, {bytes, static_cast<size_t>(count)},
                              Keys.pending);
        RingForDropped();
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
    } else if (holding && !Keys.resized && !Keys.stopAsked) {
        terminal::EndHeldBytes(Keys.decoder, Keys.pending);
        RingForDropped();
    }
}

// Waits for the next resize; keys typed meanwhile are decoded and kept while
// there is room for them, the rest waits in the terminal.
void WaitForResize() {
    while (!Keys.resized) {
        TakeInput(-1, Keys.pending.size() + ReadSize + 1 <= HeldKeysCapacity);
        StopWhenAsked();
    }
}

// After SIGWINCH: a terminal smaller than 80x24 shows the size needed until it
// is large enough again; then the display has taken the new size and one
// Resize goes before the keys waiting (a Resize still waiting is not repeated).
void FollowSize() {
    StopWhenAsked();
    TakeTerminalWhenContinued();
    if (!Keys.resized) return;
    Keys.resized = 0;
    while (!terminal::FollowTerminalSize()) {
        WaitForResize();
        Keys.resized = 0;
    }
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
// its delay, so that the Esc key is seen; a resize that came meanwhile is
// taken too, so that a long scan between key waits follows it.
bool KeyWaiting() {
    if (Keys.pending.empty() && WaitForInput(0, true)) ReadInput();
    if (Keys.pending.empty() && terminal::HoldsBytes(Keys.decoder)) TakeInput(0, true);
    FollowSize();
    return !Keys.pending.empty();
}

// Keys decoded from the last read and not yet taken. The resizes, stops and
// continues that signals ask for need no look here: the signals come only
// within the key wait, which takes them before it returns a key.
bool KeyReadAhead() { return !Keys.pending.empty(); }

// Sleeps; keys typed meanwhile wait in the terminal.
void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace quire::platform

namespace quire::terminal {

// Sets the flag SIGWINCH sets.
void FollowSizeAtNextWait() { platform::Keys.resized = 1; }

// The size, SIGTSTP and SIGCONT followed from now on; the keys of the
// terminal description in use are looked up at the first wait.
void LookUpKeyCodes() {
    platform::Watch(SIGWINCH, platform::OnResize);
    platform::WatchStop();
    platform::Watch(SIGCONT, platform::OnContinue);
    platform::MakeWaitMask();
}

}  // namespace quire::terminal
