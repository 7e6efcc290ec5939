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
#include "platform/terminal/terminal.h"

namespace quire::platform {

namespace {

// SIGTERM, SIGHUP, SIGINT: the terminal back, then the exit code of the signal.
void OnTermination(int signal) {
    terminal::RestoreTerminalNow();
    _exit(128 + signal);
}

// A crash: the terminal back, then the signal's own action (a core dump).
void OnCrash(int signal) {
    terminal::RestoreTerminalNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs handler for each of the signals, with every signal blocked while it runs.
void Handle(std::initializer_list<int> signals, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    for (int signal : signals) sigaction(signal, &action, nullptr);
}

}  // namespace

// Printable ASCII as it is, every other byte as its glyph (or its stand-in
// without a UTF-8 locale), then a newline.
void WriteConsoleLine(std::string_view text) {
    const bool utf8 = terminal::LocaleIsUtf8();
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

// Termination signals end with 128 + the signal; crashes keep their own end.
void InstallSignalHandlers() {
    platform::Handle({SIGTERM, SIGHUP, SIGINT}, platform::OnTermination);
    platform::Handle({SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}, platform::OnCrash);
}

}  // namespace quire::terminal
