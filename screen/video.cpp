// The cell grid and its writers: strings, centred strings, rectangles and
// frames, all stored straight into Video.grid, and the answers about the display.
// Every store runs on in the next row past column 80 and stops at the grid's end.
#include "screen/video.h"

#include <algorithm>

#include "platform/display.h"
#include "screen/saved_windows.h"

namespace quire {

VideoState Video;

namespace {

// The six characters of a frame, in the order of the frame table.
struct FrameChars {
    char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// The part of a run of cells from (column, row) that lies inside the grid: a
// store never reaches before the grid's start or past its end.
struct CellRun {
    int skip;               // cells of the run before the grid's start, not stored
    int count;              // cells stored
    platform::Cell* cells;  // where the first stored cell goes
};

// Clips a run of length cells starting at (column, row) to the grid.
CellRun ClipRun(int column, int row, int length) {
    const long start = static_cast<long>(row - 1) * ScreenColumns + (column - 1);
    // Nearly every run lies inside the grid: a text row drawn piece by piece.
    if (start >= 0 && length >= 0 && start + length <= GridEnd()) return {0, length, Video.grid.data() + start};
    const long skip = std::clamp(-start, 0L, static_cast<long>(length));
    const long count = std::clamp(GridEnd() - start, skip, static_cast<long>(length)) - skip;
    return {static_cast<int>(skip), static_cast<int>(count),
            Video.grid.data() + std::clamp(start, 0L, GridEnd())};
}

// The length RepeatChar gives for a count: its low byte, with anything above 80 as 1.
int RepeatLength(int count) {
    const int low = count & 0xFF;
    return low > ScreenColumns ? 1 : low;
}

// The frame characters of a FrameKind; any other kind is its own low byte six times.
FrameChars FrameCharsOf(int kind) {
    switch (kind) {
        case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
        case 1: return {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
        case 2: return {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
        case 3: return {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'};
        case 4: return {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'};
        default: {
            const char c = static_cast<char>(kind & 0xFF);
            return {c, c, c, c, c, c};
        }
    }
}

// Stores count cells of one character in one attribute from (column, row).
void StoreRepeated(int column, int row, uint8_t attribute, char character, int count) {
    const CellRun run = ClipRun(column, row, count);
    for (int i = 0; i < run.count; ++i) run.cells[i] = {static_cast<uint8_t>(character), attribute};
}

}  // namespace

// Cells from the start of the grid to the end of row ScreenRows; a ScreenRows
// outside the grid's room counts as its nearest end.
long GridEnd() { return std::clamp(Video.ScreenRows, 0, MaxScreenRows) * ScreenColumns; }

// Makes the grid rows rows high, kept within the 24 to 255 rows it follows;
// rows that come into use start blank, so no cell of an earlier size shows.
void ResizeGrid(int rows) {
    const long oldEnd = GridEnd();
    Video.ScreenRows = std::clamp(rows, MinScreenRows, MaxScreenRows);
    if (GridEnd() > oldEnd)
        std::fill(Video.grid.begin() + oldEnd, Video.grid.begin() + GridEnd(), platform::Cell{});
}

// The attribute byte of a colour pair, unmasked: a background of 8-15 sets bit 7.
uint8_t MakeAttribute(int fore, int back) {
    return static_cast<uint8_t>(((fore & 0xFF) | (back << 4)) & 0xFF);
}

// Stores text with one attribute into consecutive cells from (column, row).
void WriteAt(int column, int row, uint8_t attribute, std::string_view text) {
    const CellRun run = ClipRun(column, row, static_cast<int>(text.size()));
    const char* characters = text.data() + run.skip;
    for (int i = 0; i < run.count; ++i) run.cells[i] = {static_cast<uint8_t>(characters[i]), attribute};
}

// Stores cells as they are into consecutive cells from (column, row).
void WriteCellsAt(int column, int row, std::span<const platform::Cell> cells) {
    const CellRun run = ClipRun(column, row, static_cast<int>(cells.size()));
    std::copy_n(cells.begin() + run.skip, run.count, run.cells);
}

// Stores the characters of text only; the cells keep their attributes.
void WriteCharsAt(int column, int row, std::string_view text) {
    const CellRun run = ClipRun(column, row, static_cast<int>(text.size()));
    const char* characters = text.data() + run.skip;
    for (int i = 0; i < run.count; ++i) run.cells[i].character = static_cast<uint8_t>(characters[i]);
}

// Stores one attribute into count cells; the cells keep their characters.
void SetAttributesAt(int column, int row, uint8_t attribute, uint16_t count) {
    const CellRun run = ClipRun(column, row, count);
    for (int i = 0; i < run.count; ++i) run.cells[i].attribute = attribute;
}

// Writes the first 80 characters of text in a colour pair.
void WriteInColours(int column, int row, int fore, int back, std::string_view text) {
    WriteAt(column, row, MakeAttribute(fore, back), text.substr(0, ScreenColumns));
}

// Writes the first 80 characters of text centred between left and right.
void WriteCentred(int left, int right, int row, int fore, int back, std::string_view text) {
    text = text.substr(0, ScreenColumns);
    WriteInColours(CentredColumn(left, right, static_cast<int>(text.size())), row, fore, back, text);
}

// The column from which a text of length columns stands centred between left
// and right, the odd spare column on the right; left when the text is as wide
// as the span or wider.
int CentredColumn(int left, int right, int length) {
    const int span = right - left + 1;
    return length >= span ? left : left + (span - length) / 2;
}

// count copies of character: none for 0, one for a count above 80 (low byte taken).
std::string RepeatChar(int count, char character) { return std::string(RepeatLength(count), character); }

// Sets destination to count copies of character.
void FillString(std::string& destination, char character, uint8_t count) {
    destination.assign(count, character);
}

// Makes every cell of the rectangle a space in the colour pair, cut at column 80.
void ClearRect(int left, int top, int right, int bottom, int fore, int back) {
    right = std::min(right, ScreenColumns);
    const uint8_t attribute = MakeAttribute(fore, back);
    for (int row = top; row <= bottom; ++row)
        StoreRepeated(left, row, attribute, ' ', RepeatLength(right - left + 1));
}

// Gives every cell of the rectangle the colour pair; characters stay.
void ColourRect(int left, int top, int right, int bottom, int fore, int back) {
    const uint8_t attribute = MakeAttribute(fore, back);
    const auto width = static_cast<uint8_t>(right - left + 1);
    for (int row = top; row <= bottom; ++row) SetAttributesAt(left, row, attribute, width);
}

// Makes every cell of the rectangle the character in the colour pair.
void FillRect(int left, int top, int right, int bottom, int fore, int back, char character) {
    ColourRect(left, top, right, bottom, fore, back);
    char rowText[ScreenColumns];
    const int width = RepeatLength(right - left + 1);
    std::fill_n(rowText, width, character);
    for (int row = top; row <= bottom; ++row) WriteCharsAt(left, row, std::string_view(rowText, width));
}

// Draws the border of the rectangle in the frame's characters: the top row,
// then the sides row by row, then the bottom row. The inside is not touched.
void DrawFrame(int left, int top, int right, int bottom, int fore, int back, int kind) {
    const FrameChars frame = FrameCharsOf(kind);
    const uint8_t attribute = MakeAttribute(fore, back);
    const int width = RepeatLength(right - left - 1);
    StoreRepeated(left, top, attribute, frame.topLeft, 1);
    StoreRepeated(left + 1, top, attribute, frame.horizontal, width);
    StoreRepeated(right, top, attribute, frame.topRight, 1);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        StoreRepeated(left, row, attribute, frame.vertical, 1);
        StoreRepeated(right, row, attribute, frame.vertical, 1);
    }
    StoreRepeated(left, bottom, attribute, frame.bottomLeft, 1);
    StoreRepeated(left + 1, bottom, attribute, frame.horizontal, width);
    StoreRepeated(right, bottom, attribute, frame.bottomRight, 1);
}

// Clears the rectangle and draws a frame one column inside its left and right edges.
void DrawBox(int left, int top, int right, int bottom, int fore, int back, int kind) {
    ClearRect(left, top, right, bottom, fore, back);
    DrawFrame(left + 1, top, right - 1, bottom, fore, back, kind);
}

// Text mode 3 on a colour display, the monochrome mode 7 otherwise.
int GetVideoMode() { return platform::DisplayHasColour() ? 3 : 7; }

// A VGA with a colour (8) or a monochrome (7) display.
int DetectAdapter() { return platform::DisplayHasColour() ? 8 : 7; }

// True unless the display is monochrome or in the grey text mode 2.
bool IsColourDisplay() {
    switch (DetectAdapter()) {
        case 1:
        case 3:
        case 5:
        case 7: return false;
        default: return GetVideoMode() != 2;
    }
}

// A terminal is as capable as a VGA.
bool HasEgaOrVga() { return true; }

// The grid is memory of our own and a terminal shows no snow: nothing to choose.
void InitVideo() {}

// Hands the grid and the cursor to the terminal; a cursor placed off the
// screen (one cell behind a full field in column 80) is shown on its edge.
void PresentScreen() {
    const int rows = std::clamp(Video.ScreenRows, 1, MaxScreenRows);
    const CursorState cursor = GetCursor();
    platform::PresentScreen(Video.grid.data(), rows, std::clamp(cursor.column, 1, ScreenColumns),
                            std::clamp(cursor.row, 1, rows), CursorIsVisible());
}

}  // namespace quire
