// The message line: the bottom row borrowed for a notice, a line of text or a
// yes/no question. Each gives the row back to the status bar before returning;
// PromptKey tells callers how the last question ended.
#include "viewer/prompts.h"

#include <algorithm>

#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

PromptState Prompts;

namespace {

constexpr size_t MessageLimit = 80;
constexpr int AnswerFieldWidth = 37;

}  // namespace

// Shows a notice on the bottom row and waits for any key. The framed line
// stops at column 80: a long notice never spills past its row.
void ShowMessage(std::string_view text) {
    std::string line = "  " + std::string(text.substr(0, MessageLimit)) + ".  Press any key.  ";
    line.resize(std::min(line.size(), static_cast<size_t>(ScreenColumns)));
    WriteAt(1, Video.ScreenRows, Colours.MessageColour, line);
    ReadKeyRedrawing([&] {
        ShowPageAndBars();
        WriteAt(1, Video.ScreenRows, Colours.MessageColour, line);
    });
    ShowStatusBar();
}

// Asks for a line of text in a 37-column field; Esc gives back the initial text.
std::string AskString(std::string_view prompt, std::string_view initial) {
    SetTextAttribute(Colours.MessageColour);
    std::string value(initial);
    PromptField(1, Video.ScreenRows, AnswerFieldWidth, std::string(" ").append(prompt), value,
                Prompts.PromptKey, [] {
                    ShowPageAndBars();
                    return Video.ScreenRows;
                });
    HideCursor();
    MoveCursor(1, 1);
    UseNormalColour();
    ShowStatusBar();
    return value;
}

// Asks a yes/no question with the answer's default shown; only Enter, Y and N
// end it, and Enter keeps the default.
void AskYesNo(std::string_view question, bool& answer) {
    const uint8_t key =
        AskChoice(std::string(" ").append(question).append(" ? (Y/N) "), answer ? 'Y' : 'N', "YN");
    if (key != keys::Enter) answer = key == 'Y';
}

// Writes text from column 1 of the bottom row in the attribute and shows the
// cursor back columns left of where the text ends.
void DrawQuestion(uint8_t attribute, std::string_view text, int back) {
    SetTextAttribute(attribute);
    MoveCursor(1, Video.ScreenRows);
    WriteAtCursor(text);
    MoveCursor(CursorColumn() - back, Video.ScreenRows);
    ShowCursor();
}

// Writes the question on the bottom row with the default answer behind it and
// the cursor on that answer, and waits for Enter or a plain key (up-cased) of
// answers; extended keys are ignored. Returns that key, the bars redrawn.
uint8_t AskChoice(std::string_view question, char shownAnswer, std::string_view answers, bool blankRow) {
    const std::string text = std::string(question) + shownAnswer + ' ';
    const auto draw = [&] {
        if (blankRow) WriteAt(1, Video.ScreenRows, Colours.MessageColour, std::string(ScreenColumns, ' '));
        DrawQuestion(Colours.MessageColour, text, 2);
    };
    draw();
    uint8_t key;
    do {
        key = UpperCaseKey(ReadKeyRedrawing([&] {
            ShowPageAndBars();
            draw();
        }));
    } while (Keyboard.ExtendedKey ||
             (key != keys::Enter && answers.find(static_cast<char>(key)) == std::string_view::npos));
    HideCursor();
    UseNormalColour();
    ShowStatusBar();
    return key;
}

}  // namespace quire
