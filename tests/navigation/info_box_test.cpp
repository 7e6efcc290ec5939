// The Info box: its box and lines, its colours, and the page and cursor it
// gives back.
#include "navigation/info_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/support/support.h"
#include "viewer/display.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;
using test::RowText;

// Starts on 25 rows with a one-line page and the given Info lines. An empty list is allowed and
// gives an empty box.
void StartWithInfo(const std::vector<std::string>& infoLines, bool colour = true) {
    encode::ManuscriptContent content = test::TextManuscript({"text"});
    content.infoLines = infoLines;
    test::FreshStart(test::BuildAreas(content), 25, colour);
}

// Shows the box with no key scripted: it stops at its key wait, box on screen.
void OpenBoxUntilKeyWait() { EXPECT_THROW(ShowInfoBox(), headless::OutOfKeys); }

TEST(InfoBox, LinesAreCentredInTheBox) {
    // The frame's sides are in columns 9 and 71, which leaves 61 columns from 10 to 70. A line
    // starts at 10 + (61 - length) / 2, rounded down: 58 characters start at 11 and one character
    // at 40.
    const std::string longest(58, 'L');
    StartWithInfo({longest, "x", "Info line three"});
    OpenBoxUntilKeyWait();
    // The top frame is in row 6 and row 7 stays blank, so the first line stands in row 8.
    EXPECT_EQ(RowText(8).substr(10, 58), longest) << "58 characters start at column 11";
    EXPECT_EQ(CharAt(10, 8), ' ');
    EXPECT_EQ(CharAt(40, 9), 'x') << "one character stands at column 40";
    EXPECT_EQ(RowText(10).substr(32, 15), "Info line three");  // column 10 + (61 - 15) / 2
    EXPECT_EQ(AttributeAt(40, 9), 0x1F);
    // The box: blank outer columns, a single-line frame one column in.
    EXPECT_EQ(CharAt(8, 6), ' ');
    EXPECT_EQ(AttributeAt(8, 6), 0x1F);
    EXPECT_EQ(CharAt(9, 6), 0xDA);
    EXPECT_EQ(CharAt(71, 6), 0xBF);
    EXPECT_EQ(CharAt(9, 20), 0xC0);
    EXPECT_EQ(CharAt(71, 20), 0xD9);
    EXPECT_EQ(CharAt(72, 13), ' ');
    EXPECT_EQ(RowText(11).substr(9, 61), std::string(61, ' ')) << "rows past the lines are blank";
    // The key wait threw before the box could be closed, so this sees the state during the wait.
    // After a normal close the attribute is NormalColour again.
    EXPECT_EQ(TextAttribute(), 0x1F) << "the console writes in the box colours meanwhile";
}

TEST(InfoBox, ColoursFollowTheDisplay) {
    for (bool colour : {true, false}) {
        StartWithInfo({"line"}, colour);
        // The attribute is background times 16 plus foreground: 1 * 16 + 15 is 1Fh in colour, and
        // 0 * 16 + 7 is 07h in monochrome.
        ColourPair pair = InfoColours();
        EXPECT_EQ(pair.fore, colour ? 15 : 7);
        EXPECT_EQ(pair.back, colour ? 1 : 0);
        OpenBoxUntilKeyWait();
        EXPECT_EQ(AttributeAt(40, 8), colour ? 0x1F : 0x07) << (colour ? "colour" : "mono");
        EXPECT_EQ(AttributeAt(9, 6), colour ? 0x1F : 0x07) << (colour ? "colour" : "mono");
    }
}

TEST(InfoBox, AnyKeyGivesBackEveryCellAndTheCursor) {
    struct Case {
        uint8_t code;
        bool extended;
        bool cursorShown;
    };
    // An ordinary key, Esc and an extended key must all close the box, with the cursor both shown
    // and hidden beforehand.
    const Case cases[] = {{'Q', false, true}, {keys::Esc, false, false}, {keys::F1, true, true}};
    for (const Case& c : cases) {
        StartWithInfo({"first", "second"});
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Neighbouring cells differ in character and attribute, so cells put back one
                // column or row off would show. The attribute reaches at most 25 * 7 + 80 = 255
                // and so never wraps.
                CellAt(column, row) = {static_cast<uint8_t>('A' + (row + column) % 26),
                                       static_cast<uint8_t>((row * 7 + column) % 256)};
            }
        }
        // The copy is taken before the box opens, as the comparison needs the cells the box is
        // about to cover.
        std::vector<platform::Cell> before(Video.grid.begin(), Video.grid.begin() + 80 * 25);
        // The position lies inside the box, where drawing could easily move the cursor.
        SetCursorPos(33, 14);
        if (c.cursorShown) {
            ShowCursor();
        } else {
            HideCursor();
        }
        // An unusual value shows that the console's colour comes from NormalColour and is not a
        // fixed 07h.
        Colours.NormalColour = 0x1E;
        headless::AddKey(c.code, c.extended);
        ShowInfoBox();
        std::string where = "key " + std::to_string(c.code);
        EXPECT_EQ(headless::PendingKeys(), 0) << where;
        for (int i = 0; i < 80 * 25; ++i) {
            // ASSERT stops at the first wrong cell. EXPECT could report up to 2000 of them.
            ASSERT_EQ(Video.grid[i].character, before[i].character) << where << " cell " << i;
            ASSERT_EQ(Video.grid[i].attribute, before[i].attribute) << where << " cell " << i;
        }
        EXPECT_EQ(GetCursor().column, 33) << where;
        EXPECT_EQ(GetCursor().row, 14) << where;
        EXPECT_EQ(CursorIsVisible(), c.cursorShown) << where;
        // The box saves what lies under it on this stack, and an entry left behind would upset the
        // next window that is closed.
        EXPECT_TRUE(SavedWindows.SavedWindowStack.empty()) << where;
        EXPECT_EQ(TextAttribute(), 0x1E) << where << ": the console is back in NormalColour";
    }
}

TEST(InfoBox, WithoutLinesTheBoxIsEmpty) {
    StartWithInfo({});
    OpenBoxUntilKeyWait();
    // These are the rows between the top frame in row 6 and the bottom frame in row 20.
    for (int row = 7; row <= 19; ++row) EXPECT_EQ(RowText(row).substr(9, 61), std::string(61, ' ')) << row;
    EXPECT_EQ(CharAt(9, 6), 0xDA);
}

}  // namespace
}  // namespace quire
