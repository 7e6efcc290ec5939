// The screen's cell grid (80 columns by ScreenRows rows) and the writers that
// store into it: strings, centred strings, rectangles and frames. Everything the
// viewer shows is drawn here; platform/ only turns the grid into terminal output.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace quire {

inline constexpr int ScreenColumns = 80;
inline constexpr int MinScreenRows = 24;
inline constexpr int MaxScreenRows = 255;

// PC colour numbers that the drawing parts call by name.
namespace colour {
inline constexpr int Black = 0, Yellow = 14;
}  // namespace colour

struct VideoState {
    std::array<platform::Cell, ScreenColumns * MaxScreenRows> grid{};
    int ScreenRows = 25;  // rows in use; writes are cut at the end of row ScreenRows
};
extern VideoState Video;

// Cell of (column, row), both from 1; no bounds check.
inline platform::Cell& CellAt(int column, int row) {
    return Video.grid[(row - 1) * ScreenColumns + (column - 1)];
}

long GridEnd();
void ResizeGrid(int rows);
uint8_t MakeAttribute(int fore, int back);
void WriteAt(int column, int row, uint8_t attribute, std::string_view text);
void WriteCellsAt(int column, int row, std::span<const platform::Cell> cells);
void WriteCharsAt(int column, int row, std::string_view text);
void SetAttributesAt(int column, int row, uint8_t attribute, uint16_t count);
void WriteInColours(int column, int row, int fore, int back, std::string_view text);
void WriteCentred(int left, int right, int row, int fore, int back, std::string_view text);
int CentredColumn(int left, int right, int length);
std::string RepeatChar(int count, char character);
void FillString(std::string& destination, char character, uint8_t count);
void ClearRect(int left, int top, int right, int bottom, int fore, int back);
void ColourRect(int left, int top, int right, int bottom, int fore, int back);
void FillRect(int left, int top, int right, int bottom, int fore, int back, char character);
// The FrameKinds the boxes use: single and double lines.
inline constexpr int SingleLines = 1, DoubleLines = 2;
void DrawFrame(int left, int top, int right, int bottom, int fore, int back, int kind);
void DrawBox(int left, int top, int right, int bottom, int fore, int back, int kind);

// What the display is: a colour VGA in text mode 3, or monochrome (mode 7).
int GetVideoMode();
int DetectAdapter();
bool IsColourDisplay();
bool HasEgaOrVga();
void InitVideo();

// Hands the grid and the cursor to the terminal (before every wait).
void PresentScreen();

}  // namespace quire
