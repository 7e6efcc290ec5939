// The prompt under a child program's last screen on the console: written into
// the reader's buffer, which the child used, on the window's next-to-last
// row; one key read, then the row as the child left it put back.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

constexpr int PromptWidth = 80;       // centred between columns 1 and 80, as on the viewer's grid
constexpr WORD YellowOnBlack = 0x0E;  // as the viewer's display shows it

// Waits for a key pressed (not a Shift or Ctrl key alone, nor a release),
// with the console's modes set so that every key is one; the modes go back.
void WaitForAnyKey() {
    const HANDLE input = console::InputHandle();
    DWORD saved = 0;
    const bool isConsole = GetConsoleMode(input, &saved);
    if (isConsole) SetConsoleMode(input, ENABLE_EXTENDED_FLAGS);
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count) || count == 0) break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL) continue;
        break;
    }
    if (isConsole) SetConsoleMode(input, saved);
}

}  // namespace

// The row under the prompt is kept and put back after the key, so that the
// reader's screen shows only the child's output at the end.
void PauseAfterProgram(std::string_view text) {
    const HANDLE output = console::OutputHandle();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) {
        WaitForAnyKey();
        return;
    }
    text = text.substr(0, PromptWidth);
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT row = static_cast<SHORT>(std::max<int>(info.srWindow.Top, info.srWindow.Bottom - 1));
    std::vector<CHAR_INFO> kept(static_cast<size_t>(width));
    SMALL_RECT region{info.srWindow.Left, row, info.srWindow.Right, row};
    ReadConsoleOutputW(output, kept.data(), {width, 1}, {0, 0}, &region);

    std::vector<CHAR_INFO> prompt(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        prompt[i].Char.UnicodeChar = console::ShownGlyph(static_cast<uint8_t>(text[i]));
        prompt[i].Attributes = YellowOnBlack;
    }
    const SHORT column =
        static_cast<SHORT>(info.srWindow.Left + (PromptWidth - static_cast<int>(text.size())) / 2);
    SMALL_RECT promptRegion{column, row, static_cast<SHORT>(column + text.size() - 1), row};
    WriteConsoleOutputW(output, prompt.data(), {static_cast<SHORT>(text.size()), 1}, {0, 0}, &promptRegion);
    WaitForAnyKey();
    region = {info.srWindow.Left, row, info.srWindow.Right, row};
    WriteConsoleOutputW(output, kept.data(), {width, 1}, {0, 0}, &region);
}

}  // namespace quire::platform
