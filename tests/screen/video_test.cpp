// The grid writers: where strings land and where they stop, the odd counts of
// RepeatChar, centring, rectangles, frames and boxes, and the display answers.
#include <gtest/gtest.h>

#include "tests/screen/screen_start.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;
using test::RowText;

// The drawing functions work on the global grid, so each test starts again from a blank one with
// attribute 0x07.
class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override { test::StartScreen(); }
};

// Columns first..last of a row as text.
std::string Columns(int row, int first, int last) { return RowText(row).substr(first - 1, last - first + 1); }

// The background goes into the high four bits: 14 on 4 is 14 + 4 * 16 = 0x4E. A foreground above
// 15 is not cut to four bits but spills into the background, so 16 on 0 gives 0x10; only the low
// byte of the result is kept.
TEST_F(VideoTest, MakeAttributeIsUnmasked) {
    struct Case {
        int fore, back;
        uint8_t attribute;
    };
    const Case cases[] = {{14, 4, 0x4E}, {0, 7, 0x70},     {15, 9, 0x9F}, {7, 0, 0x07},
                          {16, 0, 0x10}, {0x1FF, 0, 0xFF}, {3, 15, 0xF3}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeAttribute(c.fore, c.back), c.attribute) << "fore=" << c.fore << " back=" << c.back;
}

// Six of the ten characters fit in columns 75 to 80; the other four go on in columns 1 to 4 of row
// 4. The cells on either side keep the start attribute 0x07.
TEST_F(VideoTest, WriteAtRunsOnIntoTheNextRow) {
    WriteAt(75, 3, 0x4E, "0123456789");
    EXPECT_EQ(Columns(3, 75, 80), "012345");
    EXPECT_EQ(Columns(4, 1, 5), "6789 ");
    EXPECT_EQ(AttributeAt(80, 3), 0x4E);
    EXPECT_EQ(AttributeAt(4, 4), 0x4E);
    EXPECT_EQ(AttributeAt(5, 4), 0x07);
    EXPECT_EQ(AttributeAt(74, 3), 0x07);
}

// Not even the attribute of the starting cell may change.
TEST_F(VideoTest, WriteAtWithEmptyTextChangesNothing) {
    WriteAt(1, 1, 0x70, "ab");
    WriteAt(1, 1, 0x1F, "");
    EXPECT_EQ(Columns(1, 1, 2), "ab");
    EXPECT_EQ(AttributeAt(1, 1), 0x70);
}

// Running on into the next row ends at the last row in use, although the grid itself goes on; the
// '#' cell below stands guard.
TEST_F(VideoTest, StoresStopAtTheLastRowInUse) {
    const int rows = Video.ScreenRows;
    CellAt(1, rows + 1) = {'#', 0x12};
    // "abc" fills columns 78 to 80 and the rest is dropped. WriteCharsAt then puts "xy" over
    // columns 79 and 80, which leaves "axy", and of the 500 attributes only the one for column 80
    // is stored.
    WriteAt(78, rows, 0x1F, "abcdefgh");
    WriteCharsAt(79, rows, "xyz");
    SetAttributesAt(80, rows, 0x2F, 500);
    WriteAt(5, rows + 3, 0x1F, "never");
    EXPECT_EQ(Columns(rows, 78, 80), "axy");
    EXPECT_EQ(AttributeAt(80, rows), 0x2F);
    EXPECT_EQ(CharAt(1, rows + 1), '#');
    EXPECT_EQ(AttributeAt(1, rows + 1), 0x12);
    EXPECT_EQ(CharAt(5, rows + 3), ' ');
}

// A position is a running cell number, (row - 1) * 80 + column - 1, and cells with a negative
// number are skipped while the rest of the text is still stored. Column -1 of row 1 is cell -2, so
// "ab" is lost and "cd" lands in columns 1 and 2.
TEST_F(VideoTest, StoresBeforeTheGridStartAreLeftOut) {
    WriteAt(-1, 1, 0x1F, "abcd");  // the cells of columns -1 and 0 lie before the grid
    EXPECT_EQ(Columns(1, 1, 3), "cd ");
    WriteAt(1, 0, 0x1F, "never");
    EXPECT_EQ(Columns(1, 1, 3), "cd ");
    WriteAt(0, 2, 0x1F, "wx");  // column 0 of row 2 is the last cell of row 1
    EXPECT_EQ(CharAt(80, 1), 'w');
    EXPECT_EQ(CharAt(1, 2), 'x');
}

// One function stores characters and keeps the attributes, the other does the reverse. A count of
// 0 stores nothing, so column 10 keeps 0x1F.
TEST_F(VideoTest, WriteCharsAtAndSetAttributesAtStoreHalfACell) {
    WriteAt(10, 2, 0x1F, "abcdef");
    WriteCharsAt(11, 2, "XY");
    SetAttributesAt(13, 2, 0x70, 2);
    SetAttributesAt(10, 2, 0x4E, 0);
    EXPECT_EQ(Columns(2, 10, 15), "aXYdef");
    const uint8_t attributes[] = {0x1F, 0x1F, 0x1F, 0x70, 0x70, 0x1F};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(AttributeAt(10 + i, 2), attributes[i]) << "column " << 10 + i;
}

// The count is first cut to its low byte, then a value above 80 becomes 1. So -1 is taken as 255
// and gives one character, 256 gives none, and 336 gives 80.
TEST_F(VideoTest, RepeatCharTakesTheLowByteAndTurnsLongCountsIntoOne) {
    struct Case {
        int count;
        size_t length;
    };
    const Case cases[] = {{0, 0},   {1, 1},  {79, 79}, {80, 80},      {81, 1},
                          {255, 1}, {-1, 1}, {256, 0}, {256 + 80, 80}};
    for (const Case& c : cases) {
        const std::string text = RepeatChar(c.count, '*');
        EXPECT_EQ(text, std::string(c.length, '*')) << "count=" << c.count;
    }
}

// The old text is replaced, not overwritten in part, so the result is exactly as long as the count
// and 0 empties the string.
TEST_F(VideoTest, FillStringSetsTheWholeDestination) {
    std::string destination = "something longer";
    FillString(destination, '-', 3);
    EXPECT_EQ(destination, "---");
    FillString(destination, '-', 0);
    EXPECT_EQ(destination, "");
}

// The start column is left plus half the free width, rounded down. For 21 characters in columns 1
// to 80 that is 1 + 59 / 2 = 30, leaving 29 blanks before the text and 30 after. Text wider than
// the space, or a right edge before the left one, starts at the left column.
TEST_F(VideoTest, WriteCentredPutsTheOddColumnOnTheRight) {
    struct Case {
        int left, right, length, column;
    };
    const Case cases[] = {
        {1, 80, 20, 31}, {1, 80, 21, 30}, {1, 80, 80, 1}, {1, 80, 100, 1},
        {5, 14, 3, 8},   {5, 14, 10, 5},  {5, 14, 12, 5}, {20, 10, 3, 20},
    };
    for (const Case& c : cases) {
        // The text of the previous case must go, or find and count would see its characters too.
        test::StartScreen();
        const std::string text(c.length, 'c');
        WriteCentred(c.left, c.right, 2, 14, 1, text);
        // Text is cut to 80 characters, not to the space between left and right: all 12 characters
        // show in the 10 columns from 5 to 14.
        const int shown = std::min(c.length, 80);
        // Two rows are joined so that text running on into row 3 would be counted as well.
        const std::string row = RowText(2) + RowText(3);
        EXPECT_EQ(row.find('c'), static_cast<size_t>(c.column - 1))
            << "left=" << c.left << " right=" << c.right << " length=" << c.length;
        EXPECT_EQ(std::count(row.begin(), row.end(), 'c'), shown) << "length=" << c.length;
        EXPECT_EQ(AttributeAt(c.column, 2), 0x1E) << "left=" << c.left << " right=" << c.right << " length=" << c.length;
    }
}

// Unlike WriteAt given a long string, nothing runs on: the last five characters are dropped and
// row 2 stays blank.
TEST_F(VideoTest, WriteInColoursCutsTextTo80) {
    WriteInColours(1, 1, 15, 1, std::string(85, 'x'));
    EXPECT_EQ(RowText(1), std::string(80, 'x'));
    EXPECT_EQ(RowText(2), std::string(80, ' '));
    EXPECT_EQ(AttributeAt(80, 1), 0x1F);
}

// The right edge 120 is cut to 80, so columns 70 to 80, eleven cells, are cleared and row 4 is
// untouched. A bottom row above the top row draws nothing.
TEST_F(VideoTest, ClearRectStopsAtColumn80AndDrawsNothingUpsideDown) {
    FillRect(1, 1, 80, 4, 7, 0, 'x');
    ClearRect(70, 2, 120, 3, 0, 7);
    EXPECT_EQ(RowText(2), std::string(69, 'x') + std::string(11, ' '));
    EXPECT_EQ(RowText(3), std::string(69, 'x') + std::string(11, ' '));
    EXPECT_EQ(RowText(4), std::string(80, 'x'));
    EXPECT_EQ(AttributeAt(80, 3), 0x70);
    EXPECT_EQ(AttributeAt(1, 4), 0x07);
    ClearRect(1, 4, 10, 3, 0, 7);
    EXPECT_EQ(RowText(4), std::string(80, 'x'));
}

// ColourRect changes attributes alone, while FillRect stores both halves of each cell. Both edges
// of a rectangle belong to it: columns 3 to 4 are coloured and column 5 keeps 0x07.
TEST_F(VideoTest, ColourRectKeepsCharactersAndFillRectReplacesThem) {
    WriteAt(3, 2, 0x07, "abcd");
    ColourRect(3, 2, 4, 3, 14, 4);
    EXPECT_EQ(Columns(2, 3, 6), "abcd");
    EXPECT_EQ(AttributeAt(3, 2), 0x4E);
    EXPECT_EQ(AttributeAt(4, 3), 0x4E);
    EXPECT_EQ(AttributeAt(5, 2), 0x07);
    FillRect(2, 5, 4, 6, 0, 7, '\xB0');
    EXPECT_EQ(Columns(5, 1, 5), " \xB0\xB0\xB0 ");
    EXPECT_EQ(Columns(6, 1, 5), " \xB0\xB0\xB0 ");
    EXPECT_EQ(AttributeAt(4, 6), 0x70);
}

// The dots inside the frame must survive with their old attribute, 0x07, which separates DrawFrame
// from DrawBox.
TEST_F(VideoTest, DrawFrameDrawsTheBorderOnly) {
    FillRect(1, 1, 10, 6, 7, 0, '.');
    DrawFrame(2, 2, 8, 5, 15, 1, 1);
    const char* expected[] = {
        "..........",       ".\xDA\xC4\xC4\xC4\xC4\xC4\xBF..", ".\xB3.....\xB3..",
        ".\xB3.....\xB3..", ".\xC0\xC4\xC4\xC4\xC4\xC4\xD9..", "..........",
    };
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(Columns(row, 1, 10), expected[row - 1]) << "row " << row;
    EXPECT_EQ(AttributeAt(2, 2), 0x1F);
    EXPECT_EQ(AttributeAt(8, 5), 0x1F);
    EXPECT_EQ(AttributeAt(3, 3), 0x07);
}

// Kinds 0 to 4 select a set of border characters. The larger kinds tried here use their low byte
// as the character for the whole border: 177 is 0xB1, and 0x100 + '*' is '*'.
TEST_F(VideoTest, FrameKindsChooseTheirCharacters) {
    struct Case {
        int kind;
        // Top left, top right, bottom left, bottom right, the order in which the test reads the
        // corners back.
        const char* corners;
        char horizontal, vertical;
    };
    const Case cases[] = {
        {0, "    ", ' ', ' '},
        {1, "\xDA\xBF\xC0\xD9", '\xC4', '\xB3'},
        {2, "\xC9\xBB\xC8\xBC", '\xCD', '\xBA'},
        {3, "\xD6\xB7\xD3\xBD", '\xC4', '\xBA'},
        {4, "\xD5\xB8\xD4\xBE", '\xCD', '\xB3'},
        {177, "\xB1\xB1\xB1\xB1", '\xB1', '\xB1'},
        {0x100 + '*', "****", '*', '*'},
    };
    for (const Case& c : cases) {
        test::StartScreen();
        FillRect(1, 1, 6, 4, 7, 0, '.');
        DrawFrame(1, 1, 5, 3, 7, 0, c.kind);
        const std::string corners{static_cast<char>(CharAt(1, 1)), static_cast<char>(CharAt(5, 1)),
                                  static_cast<char>(CharAt(1, 3)), static_cast<char>(CharAt(5, 3))};
        EXPECT_EQ(corners, c.corners) << "kind " << c.kind;
        EXPECT_EQ(Columns(1, 2, 4), std::string(3, c.horizontal)) << "kind " << c.kind;
        EXPECT_EQ(Columns(3, 2, 4), std::string(3, c.horizontal)) << "kind " << c.kind;
        EXPECT_EQ(CharAt(1, 2), static_cast<uint8_t>(c.vertical)) << "kind " << c.kind;
        EXPECT_EQ(CharAt(5, 2), static_cast<uint8_t>(c.vertical)) << "kind " << c.kind;
        EXPECT_EQ(Columns(2, 2, 4), "...") << "kind " << c.kind;
    }
}

TEST_F(VideoTest, NarrowAndFlatFramesHaveOnlyCorners) {
    FillRect(1, 1, 8, 6, 7, 0, '.');
    DrawFrame(2, 2, 3, 4, 7, 0, 2);  // right = left + 1: no horizontal characters
    EXPECT_EQ(Columns(2, 1, 4), ".\xC9\xBB.");
    EXPECT_EQ(Columns(3, 1, 4), ".\xBA\xBA.");
    EXPECT_EQ(Columns(4, 1, 4), ".\xC8\xBC.");
    DrawFrame(5, 5, 8, 6, 7, 0, 1);  // bottom = top + 1: no vertical characters
    EXPECT_EQ(Columns(5, 5, 8), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(Columns(6, 5, 8), "\xC0\xC4\xC4\xD9");
    // The row above the second frame must keep its dots.
    EXPECT_EQ(Columns(4, 5, 8), "....");
}

// The frame is drawn one column in from each side, at columns 11 and 29, with 17 horizontal
// characters between its corners. Columns 10 and 30 are blank but carry the box's colours, and the
// inside is cleared.
TEST_F(VideoTest, DrawBoxLeavesItsOuterColumnsBlank) {
    FillRect(1, 1, 40, 12, 7, 0, '.');
    DrawBox(10, 5, 30, 9, 0, 7, 1);
    for (int row = 5; row <= 9; ++row) {
        EXPECT_EQ(CharAt(10, row), ' ') << "row " << row;
        EXPECT_EQ(CharAt(30, row), ' ') << "row " << row;
        EXPECT_EQ(AttributeAt(10, row), 0x70) << "row " << row;
        EXPECT_EQ(AttributeAt(30, row), 0x70) << "row " << row;
    }
    EXPECT_EQ(Columns(5, 9, 31), ". \xDA" + std::string(17, '\xC4') + "\xBF .");
    EXPECT_EQ(Columns(7, 9, 31), ". \xB3" + std::string(17, ' ') + "\xB3 .");
    EXPECT_EQ(Columns(9, 9, 31), ". \xC0" + std::string(17, '\xC4') + "\xD9 .");
    // The rows just above and below the box must be left alone.
    EXPECT_EQ(Columns(4, 9, 31), std::string(23, '.'));
    EXPECT_EQ(Columns(10, 9, 31), std::string(23, '.'));
}

// Mode, adapter number and colour answer all depend on the display chosen at start, but
// HasEgaOrVga is true for both kinds.
TEST(VideoDisplay, AnswersFollowTheDisplaysColour) {
    struct Case {
        bool colour;
        int mode, adapter;
        bool isColour;
    };
    const Case cases[] = {{true, 3, 8, true}, {false, 7, 7, false}};
    for (const Case& c : cases) {
        test::StartScreen(25, c.colour);
        EXPECT_EQ(GetVideoMode(), c.mode) << "colour=" << c.colour;
        EXPECT_EQ(DetectAdapter(), c.adapter) << "colour=" << c.colour;
        EXPECT_EQ(IsColourDisplay(), c.isColour) << "colour=" << c.colour;
        EXPECT_TRUE(HasEgaOrVga());
    }
}

// The platform's own cursor state is checked after PresentScreen, once for a shown and once for a
// hidden cursor.
TEST(VideoDisplay, PresentScreenHandsOverTheCursorsVisibility) {
    test::StartScreen();
    ShowCursor();
    PresentScreen();
    EXPECT_TRUE(headless::CursorVisible());
    HideCursor();
    PresentScreen();
    EXPECT_FALSE(headless::CursorVisible());
}

}  // namespace
}  // namespace quire
