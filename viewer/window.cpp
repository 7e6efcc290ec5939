// The text window between the two bars: which line is on its first row, how
// far the text is shifted left, and every movement of it by line, page, end,
// column and section. Rows 2 to ScreenRows - 1 belong to it.
#include "viewer/window.h"

#include <algorithm>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"

namespace quire {

WindowState Window;

namespace {

constexpr uint8_t LastColumnStep = 185;  // the last offset from which Right and Tab still move

// Lines on one page less one, so that the last line of a page opens the next.
int PageStep() { return Video.ScreenRows - 3; }

// The first line of section i, from 1.
uint16_t S(int i) { return SectionFirstLine(i); }

}  // namespace

// Draws every window row from TopLine.
void RedrawPage() {
    for (int row = 2; row <= Video.ScreenRows - 1; ++row) DrawLine(Window.TopLine + row - 2, row);
}

// The normal screen drawn whole at the current size: both bars and the page.
// What a view over it draws first when the screen changed its size.
void ShowPageAndBars() {
    ShowStatusBar();
    RedrawPage();
}

// Moves the window rows by one, down or up; the freed row is blank in NormalColour.
void ScrollText(bool down) {
    UseNormalColour();
    platform::Cell* top = &CellAt(1, 2);
    platform::Cell* bottom = &CellAt(1, Video.ScreenRows - 1) + ScreenColumns;
    if (down) {
        std::copy_backward(top, bottom - ScreenColumns, bottom);
    } else {
        std::copy(top + ScreenColumns, bottom, top);
    }
    platform::Cell* freed = down ? top : bottom - ScreenColumns;
    std::fill_n(freed, ScreenColumns, platform::Cell{' ', Colours.NormalColour});
}

// One line back: scrolls down and draws the new first row.
void LineUp() {
    if (Window.TopLine <= 1) return;
    ScrollText(true);
    --Window.TopLine;
    DrawLine(Window.TopLine, 2);
}

// One line on, while the last row shows a line before the last one.
void LineDown() {
    if (Window.TopLine + PageStep() >= LineCount()) return;
    ScrollText(false);
    ++Window.TopLine;
    DrawLine(Window.TopLine + PageStep(), Video.ScreenRows - 1);
}

// One page back, or to line 1 when less than a page lies above.
void PageUp() {
    if (Window.TopLine <= 1) return;
    if (Window.TopLine < Video.ScreenRows - 2) {
        Window.TopLine = 1;
    } else {
        Window.TopLine -= PageStep();
    }
    RedrawPage();
}

// One page on, while lines remain below the last row.
void PageDown() {
    if (Window.TopLine + PageStep() >= LineCount()) return;
    Window.TopLine += PageStep();
    RedrawPage();
}

// To line 1.
void FirstPage() {
    Window.TopLine = 1;
    RedrawPage();
}

// The last line onto the last window row, unless the manuscript fits the window.
void LastPage() {
    if (LineCount() <= Video.ScreenRows - 2) return;
    Window.TopLine = LineCount() - PageStep();
    RedrawPage();
}

// The text one column back to the right.
void ColumnLeft() {
    if (Window.ColumnOffset == 0) return;
    --Window.ColumnOffset;
    RedrawPage();
}

// The text one column to the left.
void ColumnRight() {
    if (Window.ColumnOffset > LastColumnStep) return;
    ++Window.ColumnOffset;
    RedrawPage();
}

// The text eight columns back, down to offset 0; redraws always.
void ShiftLeft() {
    Window.ColumnOffset = Window.ColumnOffset <= 7 ? 0 : Window.ColumnOffset - 8;
    RedrawPage();
}

// The text eight columns to the left.
void ShiftRight() {
    if (Window.ColumnOffset > LastColumnStep) return;
    Window.ColumnOffset += 8;
    RedrawPage();
}

// To the first line of the next section; nothing in the last one.
void NextSection() {
    int n = SectionCount();
    if (n == 0) return;
    SectionStart();
    if (Window.SectionIndex >= n) return;
    Window.TopLine = S(Window.SectionIndex + 1);
    RedrawPage();
}

// To the first line of this section, or of the previous one when already there.
void SectionBack() {
    int n = SectionCount();
    if (n <= 1) {
        Window.TopLine = 1;
    } else {
        SectionStart();
        int i = Window.SectionIndex;
        if (i == 0) {
            Window.TopLine = 1;
        } else if (Window.TopLine == S(i)) {
            if (i > 1) Window.TopLine = S(i - 1);
        } else {
            Window.TopLine = S(i);
        }
    }
    RedrawPage();
}

// The first line of the section holding TopLine (section 1 in the lead-in);
// SectionIndex becomes that section's number, 0 in the lead-in.
uint16_t SectionStart() {
    int n = SectionCount();
    uint16_t top = Window.TopLine;
    if (n > 0 && top < S(1)) {
        Window.SectionIndex = 0;
        return S(1);
    }
    Window.SectionIndex = n;
    for (int i = 1; i <= n - 1; ++i) {
        if (S(i) <= top && top < S(i + 1)) {
            Window.SectionIndex = i;
            return S(i);
        }
    }
    return n > 0 ? S(n) : 1;
}

// The last line of the section holding TopLine (of section 1 in the lead-in).
uint16_t SectionEnd() {
    int n = SectionCount();
    uint16_t top = Window.TopLine;
    if (n > 0 && top < S(1)) return n > 1 ? S(2) - 1 : LineCount();
    for (int i = 1; i <= n - 1; ++i) {
        if (S(i + 1) > top) return S(i + 1) - 1;
    }
    return LineCount();
}

}  // namespace quire
