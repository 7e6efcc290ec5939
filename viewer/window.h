// The text window between the two bars: which line is at the top, how far the
// text is shifted left, and every movement of it.
#pragma once
#include <cstdint>
#include <string>

namespace quire {

struct WindowState {
    uint16_t TopLine = 1;
    uint8_t ColumnOffset = 0;  // 0 to 193
    uint16_t SectionIndex = 0;
    std::string MarginText;  // LeftMargin spaces, at most a row's width
};
extern WindowState Window;

void DrawLine(uint16_t line, int row);
void RedrawPage();
void ShowPageAndBars();
void ScrollText(bool down);
void LineUp();
void LineDown();
void PageUp();
void PageDown();
void FirstPage();
void LastPage();
void ColumnLeft();
void ColumnRight();
void ShiftLeft();
void ShiftRight();
void NextSection();
void SectionBack();
uint16_t SectionStart();
uint16_t SectionEnd();

}  // namespace quire
