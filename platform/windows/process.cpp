// The process's own ends on the console: plain console lines as glyphs, the
// exit with its code, the control events after which the console is given
// back, and the names the system takes as UTF-16.
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/temporary_file.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

// Ctrl-C and Ctrl-Break end the viewer as SIGINT does on Linux, a closed
// window or an ended session as SIGHUP: the temporary of a file being sent
// to goes, the console comes back, then the exit. While a child program runs
// they are the child's, and the viewer waits on.
BOOL WINAPI OnControl(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && console::ChildRunning()) return TRUE;
    RemoveTemporaryFileNow();
    console::RestoreConsoleNow();
    ExitProcess(interrupt ? 130 : HangUpExit);
}

}  // namespace

// Every byte as its glyph, then the line's end; to a file or pipe as UTF-8.
void WriteConsoleLine(std::string_view text) {
    std::wstring line;
    for (unsigned char byte : text) line += console::ShownGlyph(byte);
    line += L"\r\n";
    DWORD written = 0, mode = 0;
    const HANDLE output = console::OutputHandle();
    if (GetConsoleMode(output, &mode)) {
        WriteConsoleW(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    const std::string bytes = console::Narrow(line);
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Gives the console back and exits.
void EndProgram(int exitCode) {
    CloseDisplay();
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace quire::platform

namespace quire::console {

namespace {

bool ChildIsRunning = false;

}  // namespace

// The handler is the last one asked, after any the run-time installs.
void InstallControlHandler() { SetConsoleCtrlHandler(platform::OnControl, TRUE); }

// Set around the wait for a child program.
void SetChildRunning(bool running) { ChildIsRunning = running; }

bool ChildRunning() { return ChildIsRunning; }

// Text that is not UTF-8 comes through as the replacement character.
std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace quire::console
