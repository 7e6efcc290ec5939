// Saved windows and the cursor: the stack of rectangles kept under pop-up
// boxes, block copies between the grid and memory, and the cursor's place
// (the console's cursor) and shape.
#include "screen/saved_windows.h"

#include <new>
#include <utility>

#include "platform/process.h"
#include "screen/console.h"
#include "screen/video.h"

namespace quire {

SavedWindowsState SavedWindows;

namespace {

// Room of the stack's table.
constexpr size_t SavedWindowRoom = 10;

// Cells of a rectangle: (right - left + 1) x (bottom - top + 1), none when it is empty.
size_t BlockCells(int left, int top, int right, int bottom) {
    if (right < left || bottom < top) return 0;
    return static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1);
}

// Index of (column, row) in the grid, or -1 when the cell lies outside it. The
// grid is one run of cells, so a rectangle wider than the screen goes on in the next row.
long GridIndex(int column, int row) {
    const long index = static_cast<long>(row - 1) * ScreenColumns + (column - 1);
    return index >= 0 && index < GridEnd() ? index : -1;
}

}  // namespace

// Empties the stack and chooses the visible cursor of the display.
void InitSavedWindows() {
    SavedWindows.SavedWindowStack.clear();
    SavedWindows.VisibleCursorShape = GetVideoMode() == 7 ? CursorShape{12, 13} : CursorShape{6, 7};
}

// Keeps the rectangle and the cursor on the stack, then draws a box over the
// rectangle. A full table or a failed allocation ends the program (exit 203).
void SaveWindow(int left, int top, int right, int bottom, int fore, int back, int kind) {
    if (SavedWindows.SavedWindowStack.size() >= SavedWindowRoom)
        platform::EndProgram(platform::OutOfMemoryExit);
    try {
        auto record = std::make_unique<SavedWindowRecord>();
        record->cells.resize(BlockCells(left, top, right, bottom));
        ReadScreenBlock(left, top, right, bottom, record->cells.data());
        record->left = static_cast<uint8_t>(left);
        record->top = static_cast<uint8_t>(top);
        record->right = static_cast<uint8_t>(right);
        record->bottom = static_cast<uint8_t>(bottom);
        const CursorState cursor = GetCursor();
        record->cursorColumn = static_cast<uint8_t>(cursor.column);
        record->cursorRow = static_cast<uint8_t>(cursor.row);
        record->cursorStartLine = cursor.startLine;
        record->cursorEndLine = cursor.endLine;
        SavedWindows.SavedWindowStack.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        platform::EndProgram(platform::OutOfMemoryExit);
    }
    DrawBox(left, top, right, bottom, fore, back, kind);
}

// Puts the latest saved rectangle and cursor back and drops it; nothing when
// the stack is empty.
void RestoreWindow() {
    if (SavedWindows.SavedWindowStack.empty()) return;
    const SavedWindowRecord& record = *SavedWindows.SavedWindowStack.back();
    WriteScreenBlock(record.left, record.top, record.right, record.bottom, record.cells.data());
    SetCursorPos(record.cursorColumn, record.cursorRow);
    SetCursorShape(record.cursorStartLine, record.cursorEndLine);
    SavedWindows.SavedWindowStack.pop_back();
}

// Copies the rectangle's cells into buffer, row by row; a cell outside the
// grid reads as a blank.
void ReadScreenBlock(int left, int top, int right, int bottom, platform::Cell* buffer) {
    if (BlockCells(left, top, right, bottom) == 0) return;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const long index = GridIndex(column, row);
            *buffer++ = index < 0 ? platform::Cell{} : Video.grid[index];
        }
}

// Copies buffer onto the rectangle's cells, row by row; cells outside the grid are left out.
void WriteScreenBlock(int left, int top, int right, int bottom, const platform::Cell* buffer) {
    if (BlockCells(left, top, right, bottom) == 0) return;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const long index = GridIndex(column, row);
            if (index >= 0) Video.grid[index] = *buffer;
            ++buffer;
        }
}

// The character shown in the cell; its attribute is not looked at.
uint8_t ScreenCharAt(int column, int row) {
    platform::Cell cell;
    ReadScreenBlock(column, row, column, row, &cell);
    return cell.character;
}

// The cursor's place and shape (the low four bits of each scan line).
CursorState GetCursor() {
    return {Console.column, Console.row, static_cast<uint8_t>(SavedWindows.shape.startLine & 0x0F),
            static_cast<uint8_t>(SavedWindows.shape.endLine & 0x0F)};
}

// Places the cursor.
void SetCursorPos(int column, int row) {
    Console.column = column;
    Console.row = row;
}

// Sets the cursor's scan lines; start and end both 0 hide it.
void SetCursorShape(uint8_t startLine, uint8_t endLine) { SavedWindows.shape = {startLine, endLine}; }

// False while the cursor is hidden.
bool CursorIsVisible() { return SavedWindows.shape.startLine != 0 || SavedWindows.shape.endLine != 0; }

// Shows the cursor in the display's visible shape.
void ShowCursor() {
    SetCursorShape(SavedWindows.VisibleCursorShape.startLine, SavedWindows.VisibleCursorShape.endLine);
}

// Hides the cursor.
void HideCursor() { SetCursorShape(0, 0); }

// Places the console cursor (the one cursor).
void MoveCursor(int column, int row) { SetCursorPos(column, row); }

// The console cursor's column.
int CursorColumn() { return Console.column; }

// The console cursor's row.
int CursorRow() { return Console.row; }

}  // namespace quire
