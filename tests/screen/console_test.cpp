// The console: writing at the cursor in the current attribute, the cursor
// behind the text, and clearing.
#include <gtest/gtest.h>

#include "tests/screen/screen_start.h"
#include "tests/support/support.h"

namespace quire {
namespace {

// Drives the console calls on a freshly started screen and reads back cells, attributes and cursor
// to pin down wrapping, stopping and clearing. Columns and rows count from 1, but RowText gives a
// string indexed from 0, so substr(77) begins at column 78.
TEST(Console, WritesAtTheCursorInTheCurrentAttribute) {
    test::StartScreen();
    SetTextAttribute(0x4E);
    EXPECT_EQ(TextAttribute(), 0x4E);
    MoveCursor(78, 2);
    ConsoleWrite("abcde");
    EXPECT_EQ(test::RowText(2).substr(77), "abc");
    EXPECT_EQ(test::RowText(3).substr(0, 3), "de ");
    EXPECT_EQ(test::AttributeAt(2, 3), 0x4E);
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 3);
}

TEST(Console, TheCursorStopsOnTheLastCellInsteadOfScrolling) {
    test::StartScreen();
    MoveCursor(75, 25);
    // Six cells remain from column 75, so 0 to 5 fill them; 6 to 9 are dropped and do not
    // overwrite the 5.
    ConsoleWrite("0123456789");
    EXPECT_EQ(test::RowText(25).substr(74), "012345");
    EXPECT_EQ(test::RowText(24), std::string(80, ' '));
    EXPECT_EQ(CursorColumn(), 80);
    EXPECT_EQ(CursorRow(), 25);
}

TEST(Console, ClearConsoleBlanksTheRowsInUse) {
    test::StartScreen(43);
    WriteAt(1, 1, 0x07, "text");
    // Row 44 lies just below the 43 rows in use, so this mark must survive the clearing.
    CellAt(1, 44) = {'#', 0x12};
    MoveCursor(10, 10);
    SetTextAttribute(0x1F);
    ClearConsole();
    EXPECT_EQ(test::RowText(1), std::string(80, ' '));
    EXPECT_EQ(test::AttributeAt(80, 43), 0x1F);
    EXPECT_EQ(test::CharAt(1, 44), '#');
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

}  // namespace
}  // namespace quire
