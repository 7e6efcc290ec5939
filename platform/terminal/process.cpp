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

// A signal whose default ends the process (SIGTERM, SIGHUP, SIGINT and the
// others of that kind): a file being sent to loses its temporary, the
// terminal comes back, then the exit code of the signal.
void OnTermination(int signal) {
    RemoveTemporaryFileNow();
    terminal::RestoreTerminalNow();
    _exit(128 + signal);
}

// A crash, or a signal whose default dumps a core (SIGQUIT and its kind): the
// temporary gone and the terminal back, then the signal again with its own
// action, taken as soon as the handler returns.
void OnCrash(int signal) {
    RemoveTemporaryFileNow();
    terminal::RestoreTerminalNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// SIGPIPE and SIGXFSZ: nothing. The write that raised them then fails (EPIPE,
// EFBIG) and is answered as a failed write; a program started later gets the
// default action back, as with every handler.
void OnFailedWrite(int) {}

// Installs handler for the signal, on the signal stack, with every signal
// blocked while it runs.
void Handle(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | flags;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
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

// Every signal whose default ends the process gives the terminal back first.
// Those that would end it without a core end with 128 + the signal, as
// SIGTERM does; crashes and those that would dump a core keep their own end.
// A write past a broken pipe or the file size limit is a failed write only.
void InstallSignalHandlers() {
    SaveTerminalModes();
    stack_t stack{};
    stack.ss_sp = platform::SignalStack;
    stack.ss_size = sizeof platform::SignalStack;
    sigaltstack(&stack, nullptr);
    for (int signal :
         {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT})
        platform::Handle(signal, platform::OnTermination);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        platform::Handle(signal, platform::OnTermination);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU})
        platform::Handle(signal, platform::OnCrash);
    for (int signal : {SIGPIPE, SIGXFSZ}) platform::Handle(signal, platform::OnFailedWrite, SA_RESTART);
}

}  // namespace quire::terminal

// The handler std::terminate calls (an exception nothing catches), in place
// of libstdc++'s own: that one prints the exception's demangled type onto a
// screen in raw mode and brings the demangler's 40 KB into the program. This
// one ends at once; SIGABRT's handler gives the terminal back first.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
