// Program lines and the X command. A line names a program with the markup
// "[X" options ":" command "]" at its very start; X runs the one such line on
// the screen, or lets the reader choose among several. The child gets the
// terminal as the viewer found it, and the viewer takes it back and redraws
// everything at the size the terminal has then.
#include "launcher/program_lines.h"

#include <cstdio>
#include <optional>

#include "launcher/executor.h"
#include "manuscript/decode.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

ProgramLinesState ProgramLines;

namespace {

constexpr std::string_view SelectPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
constexpr std::string_view ReturnPrompt = "Press any key to return to text viewer";
constexpr std::string_view AnyKey = "Press any key.";

// Where a program line's parts lie, and its options.
struct Markup {
    bool complete = false;  // it has a ":" after its options and a "]" after that
    bool noPause = false, noSwap = false;
    size_t commandStart = 0, commandEnd = 0;
};

// Reads the markup of a text that begins with "[X": two option positions,
// each spaces then "-" and a letter; everything up to the first ":" after
// them; the command up to the next "]", looked for from the second character
// after the ":" on, so the first character of the command is never the bracket.
Markup ReadMarkup(std::string_view text) {
    Markup markup;
    size_t p = 2;
    for (int option = 0; option < 2; ++option) {
        while (p < text.size() && text[p] == ' ') ++p;
        if (p < text.size() && text[p] == '-') {
            const char letter = p + 1 < text.size()
                                    ? static_cast<char>(UpperCaseKey(static_cast<uint8_t>(text[p + 1])))
                                    : '\0';
            if (letter == 'P') markup.noPause = true;
            if (letter == 'S') markup.noSwap = true;
            p += 2;
        }
    }
    const size_t colon = text.find(':', p);
    if (colon == std::string_view::npos) return markup;
    const size_t close = text.find(']', colon + 2);
    if (close == std::string_view::npos) return markup;
    markup.complete = true;
    markup.commandStart = colon + 1;
    markup.commandEnd = close;
    return markup;
}

// True when the text begins with "[X" and its markup is complete. A line whose
// markup lacks the ":" or the "]" names no program: X passes it over.
bool NamesAProgram(std::string_view text) { return text.starts_with("[X") && ReadMarkup(text).complete; }

// The last manuscript line the text window has room for.
int LastWindowLine() { return Window.TopLine + Video.ScreenRows - 3; }

// The screen row that shows a line of the window.
int RowOf(int line) { return line - Window.TopLine + 2; }

// The program lines on the screen.
int CountProgramLines() {
    int count = 0;
    for (int line = Window.TopLine; line <= LastWindowLine(); ++line) count += IsProgramLine(line);
    return count;
}

// The prompt of the choice on the bottom row.
void ShowSelectPrompt() {
    WriteAt(1, Video.ScreenRows, IsColourDisplay() ? MakeAttribute(14, 4) : MakeAttribute(0, 7),
            SelectPrompt);
}

// Draws the choice afresh at the screen's size now: the page, the prompt and
// the highlight, which stays on its line, or moves to the first program line
// when its own has left the window. False when no program line is left on
// the screen.
bool RedrawChoice() {
    ShowStatusBar();
    RedrawPage();
    if (CountProgramLines() == 0) return false;
    ShowSelectPrompt();
    int& current = ProgramLines.Current;
    current = current > LastWindowLine() ? Window.TopLine - 1 : current - 1;  // the step lands on it
    MoveSelection(Direction::Forward);
    return true;
}

// The reader's choice among several program lines: the arrows move the
// highlight, Enter or X chooses, Esc leaves without a choice.
std::optional<int> ChooseProgramLine() {
    ShowSelectPrompt();
    ProgramLines.Current = Window.TopLine - 1;
    MoveSelection(Direction::Forward);
    for (;;) {
        const uint8_t code = ReadCommandKey();
        if (IsResize(code)) {
            if (!RedrawChoice()) return std::nullopt;
        } else if (Keyboard.ExtendedKey) {
            switch (code) {
                case keys::Up:
                case keys::Left: MoveSelection(Direction::Backward); break;
                case keys::Down:
                case keys::Right: MoveSelection(Direction::Forward); break;
                default: break;
            }
        }
        if (Keyboard.ExtendedKey) continue;
        const uint8_t key = UpperCaseKey(code);
        if (key == keys::Enter || key == 'X') return ProgramLines.Current;
        if (key == keys::Esc) return std::nullopt;
    }
}

// Takes the terminal back after a child and sets the display up at the size
// the terminal has now (one made too small meanwhile shows the size needed at
// the next key wait). A terminal that is gone ends the viewer as a hang-up.
void TakeDisplayBack() {
    std::string error;
    if (!platform::OpenDisplay(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        platform::EndProgram(platform::HangUpExit);
    }
    SetUpDisplay();
}

// The failure's words on a cleared screen, yellow on black from row 10 on.
void ShowStartFailure(const std::string& programName) {
    FillRect(1, 1, ScreenColumns, Video.ScreenRows, 7, 0, ' ');
    auto line = [](int row, const std::string& text) { WriteCentred(1, ScreenColumns, row, 14, 0, text); };
    switch (Executor.ExecResult) {
        case exec::NotFound: line(10, programName + " not found.  " + std::string(AnyKey)); break;
        case exec::NoMemory:
            line(10, "Not enough memory to run program.");
            line(11, "Consider increasing the availability of");
            line(12, "either EMS memory or disk space on current drive.");
            line(13, std::string(AnyKey));
            break;
        default: line(10, "Cannot execute " + programName + "   " + std::string(AnyKey)); break;
    }
}

// Shows the failure and waits for a key, drawing it afresh when the terminal
// changes its size.
void ReportStartFailure(const std::string& programName) {
    ShowStartFailure(programName);
    ReadKeyRedrawing([&] { ShowStartFailure(programName); });
}

}  // namespace

// A line that is no screen-image line and whose text, colour codes kept,
// begins with a complete program markup.
bool IsProgramLine(int line) {
    if (line < 1) return false;
    const PlainText text = PlainLine(static_cast<uint16_t>(line), true);
    return Decoder.ScreenImageFlag == ScreenImageForm::None && NamesAProgram(text.view());
}

// Reads a program line's options into NoPauseOption and NoSwapOption (both
// cleared first) and its command into name and tail. A line without a complete
// markup gives an empty command.
ProgramCommand ParseProgramLine(std::string_view text) {
    const Markup markup = ReadMarkup(text);
    ProgramLines.NoPauseOption = markup.noPause;
    ProgramLines.NoSwapOption = markup.noSwap;
    ProgramCommand command;
    if (!markup.complete) return command;
    const std::string_view whole = text.substr(markup.commandStart, markup.commandEnd - markup.commandStart);
    const size_t space = whole.find(' ');
    command.WrittenName = std::string(whole.substr(0, space));
    if (space != std::string_view::npos) {
        const size_t tail = whole.find_first_not_of(' ', space);
        if (tail != std::string_view::npos) command.CommandTail = std::string(whole.substr(tail));
    }
    command.ProgramName = UpperCaseText(command.WrittenName);
    return command;
}

// The X command: the one program line on the screen runs at once; among
// several the reader chooses; none does nothing. The page is drawn afresh.
void SelectProgram() {
    const int count = CountProgramLines();
    std::optional<int> chosen;
    if (count == 1) {
        int line = Window.TopLine;
        while (!IsProgramLine(line)) ++line;
        chosen = line;
    } else if (count > 1) {
        chosen = ChooseProgramLine();
    }
    if (chosen) ExecuteProgram(PlainLine(static_cast<uint16_t>(*chosen), true).view());
    ShowStatusBar();
    RedrawPage();
}

// Moves the highlight to the next program line on the screen in the direction,
// wrapping round within the window; the line left is drawn plain again.
void MoveSelection(Direction direction) {
    const int top = Window.TopLine, last = LastWindowLine();
    int& current = ProgramLines.Current;
    if (current >= top && current <= last) DrawLine(static_cast<uint16_t>(current), RowOf(current));
    do {
        if (direction == Direction::Forward) {
            current = current >= last ? top : current + 1;
        } else {
            current = current <= top ? last : current - 1;
        }
    } while (!IsProgramLine(current));
    SetAttributesAt(1, RowOf(current), IsColourDisplay() ? MakeAttribute(0, 3) : MakeAttribute(0, 7),
                    ScreenColumns);
}

// Runs a program line's program: the screen handed back as on quitting, the
// child run, a failure told in words, or the child's last screen left in view
// under the return prompt (unless -P); then the display taken back.
void ExecuteProgram(std::string_view text) {
    const ProgramCommand command = ParseProgramLine(text);
    Shutdown();
    platform::WriteConsoleLine("Executing " + command.ProgramName);
    SwapExec(command.WrittenName, command.CommandTail, ProgramLines.NoSwapOption);
    if (Executor.ExecResult != exec::Started) {
        TakeDisplayBack();
        ReportStartFailure(command.ProgramName);
        return;
    }
    HideCursor();
    if (!ProgramLines.NoPauseOption) platform::PauseAfterProgram(ReturnPrompt);
    TakeDisplayBack();
    ShowStatusBar();
}

}  // namespace quire
