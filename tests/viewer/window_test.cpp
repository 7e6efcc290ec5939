// The text window: page, end, column and section movements through the command
// keys, the one-row scroll of Up and Down, and the section bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "program/startup.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/display.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

// Lines "Line 1" to "Line count" with sections starting at the given lines.
encode::ManuscriptContent WithSections(int count, std::vector<uint16_t> starts) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(count));
    content.sectionLines = std::move(starts);
    return content;
}

// Fills a row with 'Z' so a test sees whether it was drawn again.
void MarkRow(int row) {
    // The texts drawn by these tests hold no 'Z', so one that is still there means the row was
    // left alone. The attribute is set as well, so that moved cells can be followed by colour.
    for (int column = 1; column <= 80; ++column) CellAt(column, row) = {'Z', 0x4E};
}

// Runs the command loop on the scripted keys until they are used up.
void RunLoop() { EXPECT_THROW(CommandLoop(), headless::OutOfKeys); }

struct Movement {
    const char* name;
    uint8_t code;
    bool extended;
    uint16_t topBefore;
    uint8_t offsetBefore;
    uint16_t topAfter;
    uint8_t offsetAfter;
    bool redrawn;
};

std::ostream& operator<<(std::ostream& out, const Movement& m) {
    // The offset is a uint8_t, which a stream would print as a character; the cast makes it a
    // number.
    return out << m.name << " from TopLine " << m.topBefore << " offset " << int(m.offsetBefore);
}

TEST_F(ViewerTest, PageEndAndColumnKeysOn25Rows) {
    const Movement cases[] = {
        {"PgDn", keys::PgDn, true, 1, 0, 23, 0, true},
        {"PgDn", keys::PgDn, true, 67, 0, 89, 0, true},
        {"PgDn", keys::PgDn, true, 89, 0, 89, 0, false},  // 89 + 22 is not below 100
        {"PgUp", keys::PgUp, true, 10, 0, 1, 0, true},
        {"PgUp", keys::PgUp, true, 23, 0, 1, 0, true},
        {"PgUp", keys::PgUp, true, 24, 0, 2, 0, true},
        {"PgUp", keys::PgUp, true, 1, 0, 1, 0, false},
        {"Home", keys::Home, true, 50, 0, 1, 0, true},
        {"Home", keys::Home, true, 1, 0, 1, 0, true},
        {"Ctrl-PgUp", keys::CtrlPgUp, true, 50, 0, 1, 0, true},
        {"End", keys::End, true, 1, 0, 78, 0, true},
        {"Ctrl-PgDn", keys::CtrlPgDn, true, 1, 0, 78, 0, true},
        {"Right", keys::Right, true, 5, 0, 5, 1, true},
        {"Right", keys::Right, true, 5, 185, 5, 186, true},
        {"Right", keys::Right, true, 5, 186, 5, 186, false},
        {"Left", keys::Left, true, 5, 0, 5, 0, false},
        {"Left", keys::Left, true, 5, 9, 5, 8, true},
        {"Tab", keys::Tab, false, 5, 185, 5, 193, true},
        {"Tab", keys::Tab, false, 5, 186, 5, 186, false},
        {"Ctrl-Right", keys::CtrlRight, true, 5, 0, 5, 8, true},
        {"Shift-Tab", keys::ShiftTab, true, 5, 0, 5, 0, true},
        {"Shift-Tab", keys::ShiftTab, true, 5, 7, 5, 0, true},
        {"Shift-Tab", keys::ShiftTab, true, 5, 20, 5, 12, true},
        {"Ctrl-Left", keys::CtrlLeft, true, 5, 20, 5, 12, true},
        {"Down", keys::Down, true, 77, 0, 78, 0, true},
        {"Down", keys::Down, true, 78, 0, 78, 0, false},
        {"space", ' ', false, 1, 0, 2, 0, true},
        {"Up", keys::Up, true, 1, 0, 1, 0, false},
        {"Up", keys::Up, true, 40, 0, 39, 0, true},
    };
    for (const Movement& m : cases) {
        Load(TextManuscript(NumberedLines(100)));
        Window.TopLine = m.topBefore;
        Window.ColumnOffset = m.offsetBefore;
        RedrawPage();
        // The mark has to follow RedrawPage, which would wipe it out; after that, only the key
        // under test can remove it.
        MarkRow(2);
        headless::AddKey(m.code, m.extended);
        RunLoop();
        EXPECT_EQ(Window.TopLine, m.topAfter) << m;
        EXPECT_EQ(Window.ColumnOffset, m.offsetAfter) << m;
        EXPECT_EQ(CharAt(1, 2) != 'Z', m.redrawn) << m;
        // At another column offset the row shows only the rest of the line, and an unmoved page
        // still has the marks, so the text is compared in neither case.
        if (m.offsetAfter == 0 && m.redrawn) {
            EXPECT_EQ(RowText(2), Row({{1, "Line " + std::to_string(m.topAfter)}})) << m;
            const int last = m.topAfter + 22;
            EXPECT_EQ(RowText(24), last <= 100 ? Row({{1, "Line " + std::to_string(last)}}) : Row({})) << m;
        }
    }
}

TEST_F(ViewerTest, AManuscriptThatFitsTheWindowNeverMoves) {
    for (uint8_t scan : {keys::Down, keys::PgDn, keys::End, keys::CtrlPgDn}) {
        Load(TextManuscript(NumberedLines(23)));
        headless::AddKey(scan, true);
        headless::AddKey(' ');
        RunLoop();
        EXPECT_EQ(Window.TopLine, 1) << "scan " << int(scan);
    }
}

TEST_F(ViewerTest, PageStepFollowsTheScreenRows) {
    for (auto [rows, step] : {std::pair{25, 22}, {43, 40}, {50, 47}, {24, 21}}) {
        Load(TextManuscript(NumberedLines(500)), rows);
        PressExtended(keys::PgDn);
        PressExtended(keys::PgDn);
        RunLoop();
        EXPECT_EQ(Window.TopLine, 1 + 2 * step) << rows << " rows";
        EXPECT_EQ(RowText(rows - 1), Row({{1, "Line " + std::to_string(1 + 3 * step)}})) << rows << " rows";
        // The loop is entered again on the same state, so End starts from the page that the two
        // PgDn keys reached.
        PressExtended(keys::End);
        RunLoop();
        EXPECT_EQ(Window.TopLine, 500 - step) << rows << " rows";
        EXPECT_EQ(RowText(rows - 1), Row({{1, "Line 500"}})) << rows << " rows";
    }
}

TEST_F(ViewerTest, SectionKeys) {
    struct Case {
        const char* manuscript;
        std::vector<uint16_t> sections;
        char key;
        uint16_t before, after;
    };
    const Case cases[] = {
        {"first at 4", {4, 30, 60}, '-', 2, 1},
        {"first at 4", {4, 30, 60}, '+', 2, 4},
        {"first at 4", {4, 30, 60}, '+', 4, 30},
        {"first at 4", {4, 30, 60}, '-', 4, 4},
        {"first at 4", {4, 30, 60}, '-', 70, 60},
        {"first at 4", {4, 30, 60}, '-', 60, 30},
        {"first at 4", {4, 30, 60}, '-', 30, 4},
        {"first at 4", {4, 30, 60}, '+', 60, 60},
        {"first at 4", {4, 30, 60}, '+', 45, 60},
        {"none", {}, '+', 50, 50},
        {"none", {}, '-', 50, 1},
        {"one at 10", {10}, '-', 50, 1},
        {"one at 10", {10}, '+', 5, 10},
        {"one at 10", {10}, '+', 50, 50},
    };
    for (const Case& c : cases) {
        Load(WithSections(100, c.sections));
        Window.TopLine = c.before;
        RedrawPage();
        MarkRow(2);
        PressKey(c.key);
        RunLoop();
        EXPECT_EQ(Window.TopLine, c.after) << c.manuscript << ": " << c.key << " on line " << c.before;
        // '-' always redraws; '+' only when it moves.
        EXPECT_EQ(CharAt(1, 2) != 'Z', c.key == '-' || c.after != c.before)
            << c.manuscript << ": " << c.key << " on line " << c.before;
    }
}

TEST_F(ViewerTest, SectionStartAndEnd) {
    struct Case {
        const char* manuscript;
        std::vector<uint16_t> sections;
        uint16_t top, start, index, end;
    };
    const Case cases[] = {
        {"first at 4", {4, 30, 60}, 2, 4, 0, 29},  // the lead-in counts as section 1
        {"first at 4", {4, 30, 60}, 4, 4, 1, 29},
        {"first at 4", {4, 30, 60}, 29, 4, 1, 29},
        {"first at 4", {4, 30, 60}, 30, 30, 2, 59},
        {"first at 4", {4, 30, 60}, 60, 60, 3, 100},
        {"first at 4", {4, 30, 60}, 100, 60, 3, 100},
        {"none", {}, 50, 1, 0, 100},
        {"one at 10", {10}, 5, 10, 0, 100},
        {"one at 10", {10}, 50, 10, 1, 100},
        {"first at 1", {1, 50}, 1, 1, 1, 49},
    };
    for (const Case& c : cases) {
        Load(WithSections(100, c.sections));
        Window.TopLine = c.top;
        // SectionStart also sets SectionIndex. A value that no case expects shows that it is
        // written each time, also when the result is 0.
        Window.SectionIndex = 77;
        EXPECT_EQ(SectionStart(), c.start) << c.manuscript << ", line " << c.top;
        EXPECT_EQ(Window.SectionIndex, c.index) << c.manuscript << ", line " << c.top;
        EXPECT_EQ(SectionEnd(), c.end) << c.manuscript << ", line " << c.top;
    }
}

// The bars and every row of the window, characters and attributes.
struct Screen {
    // Both vectors count from 0 and screen rows from 1, so row r is at index r - 1.
    std::vector<std::string> text;
    std::vector<std::vector<uint8_t>> attributes;
};

Screen Snapshot() {
    Screen screen;
    for (int row = 1; row <= Video.ScreenRows; ++row) {
        screen.text.push_back(RowText(row));
        std::vector<uint8_t> attributes;
        for (int column = 1; column <= 80; ++column) attributes.push_back(AttributeAt(column, row));
        screen.attributes.push_back(attributes);
    }
    return screen;
}

TEST_F(ViewerTest, LineUpAndDownScrollByExactlyOneRow) {
    std::vector<std::string> lines = NumberedLines(60);
    for (std::string& line : lines) line += " \x06highlight\x05 end";
    encode::ManuscriptContent content = TextManuscript(lines);
    content.title = "Scrolling";
    content.schemeNumber = 12;  // normal text white on blue, so blanks show their colour
    Load(content);
    RunKeys();
    Window.TopLine = 20;
    RedrawPage();
    MarkRow(10);  // a row that is moved, not drawn again

    Screen before = Snapshot();
    LineDown();
    Screen after = Snapshot();
    EXPECT_EQ(Window.TopLine, 21);
    EXPECT_EQ(after.text[0], before.text[0]);
    EXPECT_EQ(after.attributes[0], before.attributes[0]);
    EXPECT_EQ(after.text[24], before.text[24]);
    EXPECT_EQ(after.attributes[24], before.attributes[24]);
    for (int row = 2; row <= 23; ++row) {
        // Index row - 1 is this row and index row the one below it, so each row must hold what
        // stood one row lower. The marks from row 10 are now on row 9; drawing the page again
        // would have lost them.
        EXPECT_EQ(after.text[row - 1], before.text[row]) << "row " << row;
        EXPECT_EQ(after.attributes[row - 1], before.attributes[row]) << "row " << row;
    }
    EXPECT_EQ(after.text[23].substr(0, 7), "Line 43");
    EXPECT_EQ(TextAttribute(), Colours.NormalColour);

    LineUp();
    Screen back = Snapshot();
    EXPECT_EQ(Window.TopLine, 20);
    EXPECT_EQ(back.text[0], before.text[0]);
    EXPECT_EQ(back.text[24], before.text[24]);
    EXPECT_EQ(back.attributes[24], before.attributes[24]);
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(back.text[row - 1], before.text[row - 1]) << "row " << row;
        EXPECT_EQ(back.attributes[row - 1], before.attributes[row - 1]) << "row " << row;
    }
}

TEST_F(ViewerTest, ScrollTextFreesARowInNormalColour) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(60));
    content.schemeNumber = 10;
    Load(content);
    RunKeys();
    for (bool down : {true, false}) {
        // The page is drawn anew for each direction, so the second scroll does not start from the
        // blank row that the first one left.
        RedrawPage();
        Screen before = Snapshot();
        // A colour other than the normal one is current before the call, so a row freed in the
        // current colour would fail. ScrollText must also leave the normal colour selected.
        SetTextAttribute(0x4E);
        ScrollText(down);
        // The flag tells which way the text moves: down frees the top text row, up frees the
        // bottom one.
        const int freed = down ? 2 : 24;
        EXPECT_EQ(RowText(freed), Row({})) << "down " << down;
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(AttributeAt(column, freed), 0x1F) << "down " << down << " column " << column;
        // Moving down brings row 23 (index 22) to row 24; moving up brings row 3 (index 2) to row
        // 2.
        EXPECT_EQ(RowText(down ? 24 : 2), before.text[down ? 22 : 2]) << "down " << down;
        EXPECT_EQ(RowText(1), before.text[0]);
        EXPECT_EQ(RowText(25), before.text[24]);
        EXPECT_EQ(TextAttribute(), 0x1F);
    }
}

}  // namespace
}  // namespace quire::test
