// Saved screen rectangles under pop-up boxes, kept as a stack, and the cursor:
// its place, its shape (hidden when both scan lines are 0) and the cell reads
// that go with them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"

namespace quire {

struct SavedWindowRecord {
    std::vector<platform::Cell> cells;  // the rectangle, row by row
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t cursorColumn = 1, cursorRow = 1;
    uint8_t cursorStartLine = 0, cursorEndLine = 0;
};

struct CursorShape {
    uint8_t startLine = 0;
    uint8_t endLine = 0;
};

struct SavedWindowsState {
    std::vector<std::unique_ptr<SavedWindowRecord>> SavedWindowStack;  // at most 10
    CursorShape VisibleCursorShape{6, 7};
    CursorShape shape{};  // the shape in force; {0, 0} is hidden
};
extern SavedWindowsState SavedWindows;

void InitSavedWindows();
void SaveWindow(int left, int top, int right, int bottom, int fore, int back, int kind);
void RestoreWindow();
void ReadScreenBlock(int left, int top, int right, int bottom, platform::Cell* buffer);
void WriteScreenBlock(int left, int top, int right, int bottom, const platform::Cell* buffer);
uint8_t ScreenCharAt(int column, int row);

struct CursorState {
    int column, row;
    uint8_t startLine, endLine;
};
CursorState GetCursor();
void SetCursorPos(int column, int row);
void SetCursorShape(uint8_t startLine, uint8_t endLine);
bool CursorIsVisible();
void ShowCursor();
void HideCursor();

// The console cursor (the same cursor on this system).
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();

}  // namespace quire
