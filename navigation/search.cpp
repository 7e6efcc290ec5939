// Search: the questions of a new search, the scan of the range with its
// percentage and its Esc test, the placing and marking of a hit, the failure
// messages, and the repeat, which keeps the range of the search it repeats.
#include "navigation/search.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "output/output_scope.h"
#include "platform/keyboard.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

SearchState Search;

namespace {

constexpr size_t SearchTextCapacity = 80;
constexpr int ProgressEvery = 80;  // lines between two looks at the keyboard

// The range to search, kept inside the manuscript, into both the output range
// and the search's own copy.
void SetSearchRange(int first, int last) {
    Range.RangeFirst = static_cast<uint16_t>(std::max(first, 1));
    Range.RangeLast = static_cast<uint16_t>(std::min<int>(last, LineCount()));
    Search.firstLine = Range.RangeFirst;
    Search.lastLine = Range.RangeLast;
}

// The Global/Local question, with the last answer as its default. Esc leaves
// PromptKey at 27.
void AskGlobalOrLocal() {
    const uint8_t key = AskChoice(" <G>lobal or <L>ocal search? ", Search.SearchGlobal ? 'G' : 'L', "GL\x1B");
    if (key == 'G' || key == 'L') Search.SearchGlobal = key == 'G';
    if (key == keys::Esc) Prompts.PromptKey = keys::Esc;
}

// The questions of a new search; false when it was cancelled at the text prompt.
bool AskSearchQuestions() {
    std::string text = AskString("Text to find: ", Search.SearchText);
    Search.SearchText = text.substr(0, SearchTextCapacity);
    Search.RepeatOnEnter = Prompts.PromptKey != keys::Esc;
    if (Prompts.PromptKey == keys::Esc) {
        ShowStatusBar();
        return false;
    }
    Search.SearchPattern = UpperCaseText(Search.SearchText);
    AskGlobalOrLocal();
    if (Search.SearchGlobal) {
        SetSearchRange(1, LineCount());
    } else {
        SetSearchRange(SectionStart(), SectionEnd());
    }
    return true;
}

// The share of the range scanned so far, right-aligned in three columns over
// the blanks of " Searching (    ) ".
void ShowSearchProgress() {
    int percent = SearchPercent(Search.SearchLine, Range.RangeFirst, Range.RangeLast);
    WriteAt(13, Video.ScreenRows, Colours.MessageColour, NumberText(static_cast<uint16_t>(percent), 3) + "%");
}

// The bottom row while the scan runs, its percentage still blank.
void ShowSearching() { WriteAt(1, Video.ScreenRows, Colours.MessageColour, " Searching (    ) "); }

// 1-based position of the pattern in the line, case-blind for a to z; 0 when
// it is not there. No heap: the line is up-cased into a stack buffer.
int MatchPosition(const PlainText& text, std::string_view pattern) {
    if (pattern.empty() || pattern.size() > text.length) return 0;
    char upper[sizeof text.chars];
    for (int i = 0; i < text.length; ++i) upper[i] = static_cast<char>(UpperCaseKey(text.chars[i]));
    size_t at = std::string_view(upper, text.length).find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The leading characters of a text line's plain text that the window hides.
int HiddenMarkupWidth(std::string_view text) {
    if (text.starts_with("-C-")) return 3;
    return ProgramMarkWidth(text);
}

// The screen column that shows plain-text position p of the line, before any
// cut at the window's edges. A text line starts after the margin and its hidden
// markup, and a "~" takes no column; a screen-image line starts at column 1.
// Both move left by ColumnOffset.
int ShownColumn(std::string_view text, bool screenImage, int p) {
    if (screenImage) return p - Window.ColumnOffset;
    int hidden = HiddenMarkupWidth(text);
    int tildes = 0;
    for (int q = hidden + 1; q < p; ++q) tildes += text[q - 1] == '~';
    return LeftMargin() + p - hidden - tildes - Window.ColumnOffset;
}

// Brings the hit into the window (as its eleventh line, or on its own row near
// the top) and marks the cells that show it in FoundColour. Column 1 of a
// shifted window shows the continuation mark, not the hit.
void PlaceHit(uint16_t hitLine, int position, const PlainText& text, bool screenImage) {
    Search.LastHit = hitLine + 1;
    int hitRow = hitLine + 1;
    Window.TopLine = 1;
    if (hitLine + 1 > 11) {
        Window.TopLine = hitLine - 10;
        hitRow = 12;
    }
    RedrawPage();
    int firstShown = Window.ColumnOffset > 0 ? 2 : 1;
    int column = ShownColumn(text.view(), screenImage, position);
    for (size_t k = 0; k < Search.SearchText.size(); ++k, ++column) {
        if (column >= firstShown && column <= ScreenColumns) {
            char shown = static_cast<char>(ScreenCharAt(column, hitRow));
            WriteAt(column, hitRow, Colours.FoundColour, std::string_view(&shown, 1));
        }
    }
}

enum class ScanEnd { Hit, NoHit, Stopped };

// Scans from SearchLine to the end of the range; a hit is placed and marked.
ScanEnd ScanRange(bool repeat) {
    ShowSearching();
    // A repeat goes on after the last hit, but never before the range.
    Search.SearchLine = std::max<uint16_t>(repeat ? Search.LastHit : 0, Range.RangeFirst);
    bool firstLine = true;
    while (Search.SearchLine <= Range.RangeLast) {
        if (!(repeat && firstLine) && Search.SearchLine % ProgressEvery == 0) {
            // Looked at every 80th line; a resize draws the page and the
            // searching row at the new size.
            if (EscTyped([] {
                    ShowPageAndBars();
                    ShowSearching();
                }))
                return ScanEnd::Stopped;
            ShowSearchProgress();
        }
        firstLine = false;
        PlainText text = PlainLine(Search.SearchLine, false);
        int position = MatchPosition(text, Search.SearchPattern);
        ++Search.SearchLine;
        if (position > 0) {
            PlaceHit(Search.SearchLine - 1, position, text, Decoder.ScreenImageFlag != ScreenImageForm::None);
            return ScanEnd::Hit;
        }
    }
    return ScanEnd::NoHit;
}

}  // namespace

// The F command (a new search) and the R command (Search.RepeatSearch set).
void FindText() {
    bool repeat = Search.RepeatSearch;
    Prompts.PromptKey = 0;
    if (repeat) {
        SetSearchRange(Search.firstLine, Search.lastLine);
    } else if (!AskSearchQuestions()) {
        return;
    }
    if (Prompts.PromptKey != keys::Esc) {
        switch (ScanRange(repeat)) {
            case ScanEnd::Stopped:
                ShowStatusBar();
                RedrawPage();
                return;
            case ScanEnd::NoHit:
                ClearBottomRow();
                ShowSearchFailure();
                PauseFor(1500);
                break;
            case ScanEnd::Hit: break;
        }
    }
    Decoder.ScreenImageFlag = ScreenImageForm::None;
    ShowStatusBar();
}

// The failure message for the kind of search, centred on the bottom row.
void ShowSearchFailure() {
    std::string_view message =
        Search.RepeatSearch
            ? (Search.SearchGlobal ? "- Repeat (global) search unsuccessful -"
                                   : "- Repeat (local) search unsuccessful -")
            : (Search.SearchGlobal ? "- Global search unsuccessful -" : "- Local search unsuccessful -");
    WriteCentred(1, ScreenColumns, Video.ScreenRows, colour::Yellow, colour::Black, message);
}

// The scan's share of the range at a line, rounded with halves away from zero.
// In whole numbers: the one call of the maths library would have the viewer
// load it at every start.
int SearchPercent(uint16_t line, uint16_t first, uint16_t last) {
    const long share = 100L * (line - first), range = last - first + 1;
    if (range <= 0) return 0;  // no range to scan: nothing to divide by
    const long rounded = (2 * std::labs(share) + range) / (2 * range);
    return static_cast<int>(share < 0 ? -rounded : rounded);
}

// The width of a program line's markup, "[X" up to its first "]", as the window
// hides it; 0 for any other line. Without a "]" the whole line is hidden (the
// width stays within a byte).
uint8_t ProgramMarkWidth(std::string_view text) {
    if (!text.starts_with("[X")) return 0;
    size_t close = text.find(']', 2);
    size_t width = close == std::string_view::npos ? std::max<size_t>(text.size(), 3) + 1 : close + 1;
    return static_cast<uint8_t>(std::min<size_t>(width, 255));
}

}  // namespace quire
