// Saved windows and the cursor: a box over the screen and back, the stack's
// order and room, block copies at the grid's edges and the cursor shapes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/screen/screen_start.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;

// Fills the whole screen with a pattern no box draws: every cell different.
void FillWithPattern() {
    // Neighbouring cells in a row get different letters, and the attribute is the row number, so a
    // block put back one row or column off shows up as a difference. Column 1 of row 1, for
    // example, holds 'C' ('A' + 2) with attribute 1.
    for (int row = 1; row <= Video.ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column)
            CellAt(column, row) = {static_cast<uint8_t>('A' + (column + row) % 26),
                                   static_cast<uint8_t>(row)};
}

// The cells of the rows in use.
std::vector<platform::Cell> ScreenCells() {
    // The grid has cells below the rows in use (row 26 is written further down), so the copy stops
    // after ScreenRows rows. It is a snapshot by value and later drawing does not alter it.
    return {Video.grid.begin(), Video.grid.begin() + Video.ScreenRows * ScreenColumns};
}

// The four-iterator form of std::equal also compares the lengths, so pictures with different
// numbers of rows are unequal instead of being read past the end.
bool SameCells(const std::vector<platform::Cell>& a, const std::vector<platform::Cell>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const platform::Cell& x, const platform::Cell& y) {
                          return x.character == y.character && x.attribute == y.attribute;
                      });
}

// The grid, the window stack and the cursor are globals shared by the tests, so each test of this
// fixture begins with a full restart.
class SavedWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { test::StartScreen(); }
};

// The box must go and the cursor must come back with its place and its shape, including the shape
// 0, 0, which counts as hidden.
TEST_F(SavedWindowsTest, SaveDrawsABoxAndRestorePutsEverythingBack) {
    struct Case {
        const char* name;
        uint8_t startLine, endLine;
    };
    const Case cases[] = {{"hidden", 0, 0}, {"visible", 6, 7}, {"block", 0, 7}};
    for (const Case& c : cases) {
        // SetUp runs once per test, not once per case, so the loop restarts the screen itself.
        test::StartScreen();
        FillWithPattern();
        SetCursorPos(12, 7);
        SetCursorShape(c.startLine, c.endLine);
        const std::vector<platform::Cell> before = ScreenCells();

        // White on blue gives 15 + 1 * 16 = 0x1F. The box covers columns 5 to 20, but its outer
        // columns stay blank, so the corners are at columns 6 and 19.
        SaveWindow(5, 3, 20, 8, 15, 1, 1);
        EXPECT_EQ(CharAt(5, 3), ' ') << c.name;
        EXPECT_EQ(AttributeAt(5, 3), 0x1F) << c.name;
        EXPECT_EQ(CharAt(6, 3), 0xDA) << c.name;
        EXPECT_EQ(CharAt(19, 8), 0xD9) << c.name;
        EXPECT_EQ(CharAt(10, 5), ' ') << c.name;
        // The cursor is changed in both shape and place here; otherwise the checks after
        // RestoreWindow would pass even if it restored no cursor.
        ShowCursor();
        SetCursorPos(1, 25);

        RestoreWindow();
        EXPECT_TRUE(SameCells(ScreenCells(), before)) << c.name;
        const CursorState cursor = GetCursor();
        EXPECT_EQ(cursor.column, 12) << c.name;
        EXPECT_EQ(cursor.row, 7) << c.name;
        EXPECT_EQ(cursor.startLine, c.startLine) << c.name;
        EXPECT_EQ(cursor.endLine, c.endLine) << c.name;
        EXPECT_EQ(CursorIsVisible(), c.startLine != 0 || c.endLine != 0) << c.name;
        EXPECT_TRUE(SavedWindows.SavedWindowStack.empty()) << c.name;
    }
}

// The two boxes overlap in columns 20 to 30 of rows 5 to 10. Put back in the wrong order, that
// part would show a piece of a box that should be gone.
TEST_F(SavedWindowsTest, NestedWindowsComeBackInReverseOrder) {
    FillWithPattern();
    const std::vector<platform::Cell> screen = ScreenCells();
    SaveWindow(1, 1, 30, 10, 7, 0, 2);
    const std::vector<platform::Cell> withFirstBox = ScreenCells();
    SaveWindow(20, 5, 60, 15, 0, 7, 1);
    RestoreWindow();
    EXPECT_TRUE(SameCells(ScreenCells(), withFirstBox));
    RestoreWindow();
    EXPECT_TRUE(SameCells(ScreenCells(), screen));
}

TEST_F(SavedWindowsTest, RestoreWithAnEmptyStackChangesNothing) {
    FillWithPattern();
    SetCursorPos(3, 4);
    ShowCursor();
    const std::vector<platform::Cell> before = ScreenCells();
    RestoreWindow();
    EXPECT_TRUE(SameCells(ScreenCells(), before));
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_TRUE(CursorIsVisible());
}

// Ten windows fit. The next SaveWindow ends the program, which the headless platform reports by
// throwing ProgramEnded with the exit code, 203 here.
TEST_F(SavedWindowsTest, AnEleventhNestedWindowIsTheOutOfMemoryStop) {
    for (int i = 0; i < 10; ++i) SaveWindow(1 + i, 1 + i, 20 + i, 5 + i, 7, 0, 1);
    try {
        SaveWindow(1, 1, 10, 5, 7, 0, 1);
        FAIL() << "an eleventh saved window was accepted";
    } catch (const headless::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 203);
    }
    // The refused window must leave no entry behind: the stack still holds the ten earlier ones.
    EXPECT_EQ(SavedWindows.SavedWindowStack.size(), 10u);
}

TEST_F(SavedWindowsTest, AWindowPartlyOffTheScreenTouchesOnlyTheGrid) {
    FillWithPattern();
    // A marker just below the 25 rows in use: neither drawing nor restoring a window that reaches
    // down to row 30 may touch it.
    CellAt(1, 26) = {'#', 0x12};
    const std::vector<platform::Cell> before = ScreenCells();
    SaveWindow(70, 22, 79, 30, 15, 1, 1);
    EXPECT_EQ(CharAt(1, 26), '#');
    EXPECT_EQ(AttributeAt(75, 25), 0x1F);
    RestoreWindow();
    EXPECT_TRUE(SameCells(ScreenCells(), before));
    EXPECT_EQ(CharAt(1, 26), '#');
    EXPECT_EQ(AttributeAt(1, 26), 0x12);
}

// A block is a flat array in row order: for a block three columns wide, indexes 0 to 2 are the
// first row and 3 to 5 the second.
TEST_F(SavedWindowsTest, BlocksAreCopiedRowByRow) {
    WriteAt(10, 2, 0x1F, "abc");
    WriteAt(10, 3, 0x4E, "def");
    platform::Cell block[6];
    ReadScreenBlock(10, 2, 12, 3, block);
    EXPECT_EQ(std::string({static_cast<char>(block[0].character), static_cast<char>(block[2].character),
                           static_cast<char>(block[3].character), static_cast<char>(block[5].character)}),
              "acdf");
    EXPECT_EQ(block[3].attribute, 0x4E);
    // The same six cells are written two wide and three high, so the text breaks after every
    // second cell. Index 3, the 'd' with attribute 0x4E, lands in column 2 of row 11.
    WriteScreenBlock(1, 10, 2, 12, block);
    EXPECT_EQ(test::RowText(10).substr(0, 2), "ab");
    EXPECT_EQ(test::RowText(11).substr(0, 2), "cd");
    EXPECT_EQ(test::RowText(12).substr(0, 2), "ef");
    EXPECT_EQ(AttributeAt(2, 11), 0x4E);
}

TEST_F(SavedWindowsTest, ScreenCharAtReadsTheCharacterOnly) {
    WriteAt(40, 12, 0x70, "Q");
    EXPECT_EQ(ScreenCharAt(40, 12), 'Q');
    WriteAt(40, 12, 0x1F, "R");
    EXPECT_EQ(ScreenCharAt(40, 12), 'R');
    EXPECT_EQ(ScreenCharAt(1, 26), ' ');  // below the rows in use
}

// A plain TEST without the fixture, because each case needs a start on its own kind of display.
TEST(SavedWindowsCursor, TheVisibleShapeFollowsTheDisplay) {
    for (const test::CursorShape& c : test::VisibleCursorShapes) {
        test::StartScreen(25, c.colour);
        ShowCursor();
        EXPECT_TRUE(CursorIsVisible());
        EXPECT_EQ(GetCursor().startLine, c.startLine) << "colour=" << c.colour;
        EXPECT_EQ(GetCursor().endLine, c.endLine) << "colour=" << c.colour;
        HideCursor();
        EXPECT_FALSE(CursorIsVisible());
        EXPECT_EQ(GetCursor().startLine, 0);
        EXPECT_EQ(GetCursor().endLine, 0);
    }
}

// MoveCursor, SetCursorPos and ConsoleWrite all act on one cursor. Writing three characters from
// column 7 fills columns 7 to 9 and leaves the cursor at 10.
TEST(SavedWindowsCursor, TheConsoleCursorIsTheCursor) {
    test::StartScreen();
    MoveCursor(5, 6);
    EXPECT_EQ(GetCursor().column, 5);
    EXPECT_EQ(GetCursor().row, 6);
    SetCursorPos(7, 8);
    EXPECT_EQ(CursorColumn(), 7);
    EXPECT_EQ(CursorRow(), 8);
    ConsoleWrite("abc");
    EXPECT_EQ(test::RowText(8).substr(6, 3), "abc");
    EXPECT_EQ(CursorColumn(), 10);
}

}  // namespace
}  // namespace quire
