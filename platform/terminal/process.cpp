// The process's own ends on a real terminal: plain console lines as glyphs, the
// exit with its code, and the signals after which the terminal is given back.
#include "platform/process.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/temporary_file.h"
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

// The stack the handlers run on: a crash by stack overflow leaves none.
alignas(16) char SignalStack[64 * 1024];

// SIGTERM, SIGHUP, SIGINT: a file being sent to loses its temporary, the
// terminal comes back, then the exit code of the signal.
void OnTermination(int signal) {
    RemoveTemporaryFileNow();
    terminal::RestoreTerminalNow();
    _exit(128 + signal);
}

// A crash or SIGQUIT: the terminal back, then the signal again with its own
// action (a core dump), taken as soon as the handler returns.
void OnCrash(int signal) {
    terminal::RestoreTerminalNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs handler for each of the signals, on the signal stack, with every
// signal blocked while it runs.
void Handle(std::initializer_list<int> signals, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;
    sigfillset(&action.sa_mask);
    for (int signal : signals) sigaction(signal, &action, nullptr);
}

}  // namespace

// Printable ASCII as it is, every other byte as its glyph (or its stand-in
// without a UTF-8 locale), then a newline.
void WriteConsoleLine(std::string_view text) {
    const bool utf8 = LocaleIsUtf8();
    std::string line;
    for (unsigned char byte : text) AppendUtf8(line, static_cast<char32_t>(terminal::ShownGlyph(byte, utf8)));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Gives the terminal back and exits.
void EndProgram(int exitCode) {
    CloseDisplay();
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace quire::platform

namespace quire::terminal {

// Termination signals end with 128 + the signal; crashes and SIGQUIT keep their own end.
void InstallSignalHandlers() {
    SaveTerminalModes();
    stack_t stack{};
    stack.ss_sp = platform::SignalStack;
    stack.ss_size = sizeof platform::SignalStack;
    sigaltstack(&stack, nullptr);
    platform::Handle({SIGTERM, SIGHUP, SIGINT}, platform::OnTermination);
    platform::Handle({SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGQUIT}, platform::OnCrash);
}

}  // namespace quire::terminal

// The handler std::terminate calls (an exception nothing catches), in place
// of libstdc++'s own: that one prints the exception's demangled type onto a
// screen in raw mode and brings the demangler's 40 KB into the program. This
// one ends at once; SIGABRT's handler gives the terminal back first.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
