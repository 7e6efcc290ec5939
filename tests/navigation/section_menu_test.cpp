// The section menu: title preparation, the three layouts, drawing with its
// colours and ornaments, every key of the key loop, the Quit box and the jump
// to the chosen section.
#include "navigation/section_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/support/support.h"
#include "viewer/prompts.h"
#include "viewer/window.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;
using test::PressExtended;
using test::PressKey;
using test::RowText;

// A manuscript of n sections of three lines each; title 1 is `width` characters
// long (with trailing blanks, up to 40, that preparation removes), the others
// no longer.
encode::ManuscriptContent MenuContent(int n, int width, int headings = 0) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n * 3; ++i) lines.push_back("Line " + std::to_string(i));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    for (int i = 1; i <= n; ++i) {
        std::string title = "Title " + std::to_string(i);
        // Blanks are added only while the title stays within 40 characters: width 10 gets two,
        // width 39 one and width 40 none. The width must not exceed 40, since a negative count
        // would turn into a huge string length.
        if (i == 1) title = std::string(width, 'W') + std::string(std::min(2, 40 - width), ' ');
        // Title 1 escapes the cut because substr would drop its trailing blanks. The others are
        // shortened so that title 1 stays the longest: at width 5, "Title 2" becomes "Title".
        content.sectionTitles.push_back(i == 1 ? title : title.substr(0, width));
        content.sectionLines.push_back(static_cast<uint16_t>(3 * i - 2));
    }
    for (int j = 1; j <= headings; ++j) content.menuHeadings.push_back("Heading " + std::to_string(j));
    return content;
}

// Fresh state on the content's areas, titles prepared as start-up does.
void StartWith(const encode::ManuscriptContent& content, int rows = 25, bool colour = true) {
    test::FreshStart(test::BuildAreas(content), rows, colour);
    // This must follow FreshStart, because it works on the titles of the content just loaded and
    // sets the width that LayOutMenu depends on.
    PrepareSectionTitles();
}

// Opens the menu with no keys scripted: it stops at its first key wait, with
// the menu on the screen.
void OpenMenuUntilKeyWait() { EXPECT_THROW(ShowSectionMenu(), headless::OutOfKeys); }

TEST(SectionMenu, PreparationTrimsAndPadsToTheLongestTitle) {
    encode::ManuscriptContent content = MenuContent(3, 5);
    // The trimmed lengths are 5, 2 and 0, so the common width is 5. The blank title is still
    // padded to full width and remains an entry of its own.
    content.sectionTitles = {"Alpha  ", "Be", "   "};
    StartWith(content);
    EXPECT_EQ(Menu.MenuItemWidth, 5);
    EXPECT_EQ(SectionTitle(1), "Alpha");
    EXPECT_EQ(SectionTitle(2), "Be   ");
    EXPECT_EQ(SectionTitle(3), "     ");
}

TEST(SectionMenu, PreparationWithoutTitlesGivesWidthZero) {
    encode::ManuscriptContent content = test::TextManuscript({"only"});
    StartWith(content);
    EXPECT_EQ(Menu.MenuItemWidth, 0);
}

// Up to 16 titles make one column, 17 to 32 two, and 33 or more three. r1 is the number of titles
// in the first column and last2 the last title of the second: 34 titles split into 12, 11 and 11,
// so r1 is 12 and last2 is 23. Titles are centred on column 41 alone, on 21 and 61 in pairs, and
// on 17, 41 and 65 in threes, each starting half the width, rounded down, to the left: width 9
// alone starts at 41 - 4 = 37.
TEST(SectionMenu, LayoutsForEachTitleCount) {
    struct Case {
        int n, width;
        int columns, r1, last2, base, x1, x2, x3, widthAfter;
    };
    const Case cases[] = {
        {2, 10, 1, 2, 0, 12, 36, 0, 0, 10},    {6, 10, 1, 6, 0, 10, 36, 0, 0, 10},
        {7, 10, 1, 7, 0, 11, 36, 0, 0, 10},    {13, 30, 1, 13, 0, 8, 26, 0, 0, 30},
        {16, 9, 1, 16, 0, 7, 37, 0, 0, 9},     {17, 20, 2, 9, 0, 10, 11, 51, 0, 20},
        {30, 20, 2, 15, 0, 7, 11, 51, 0, 20},  {31, 20, 2, 16, 0, 7, 11, 51, 0, 20},
        {32, 40, 2, 16, 0, 7, 1, 41, 0, 40},   {33, 22, 3, 11, 22, 9, 6, 30, 54, 22},
        {34, 30, 3, 12, 23, 8, 6, 30, 54, 22}, {56, 5, 3, 19, 38, 5, 15, 39, 63, 5},
    };
    for (const Case& c : cases) {
        StartWith(MenuContent(c.n, c.width));
        MenuLayout layout = LayOutMenu();
        std::string where = "n=" + std::to_string(c.n) + " w=" + std::to_string(c.width);
        EXPECT_EQ(layout.columns, c.columns) << where;
        EXPECT_EQ(layout.r1, c.r1) << where;
        // last2 has a meaning only with three columns. The zeros in the other cases are fillers,
        // as they are for x2 and x3 where those columns do not exist.
        if (c.columns == 3) {
            EXPECT_EQ(layout.last2, c.last2) << where;
        }
        EXPECT_EQ(layout.base, c.base) << where;
        EXPECT_EQ(layout.x1, c.x1) << where;
        if (c.columns > 1) {
            EXPECT_EQ(layout.x2, c.x2) << where;
        }
        if (c.columns > 2) {
            EXPECT_EQ(layout.x3, c.x3) << where;
        }
        // LayOutMenu itself narrows the shared width, so this is read after the call. With three
        // columns 30 becomes 22, while 5 is left as it is, being below the limit.
        EXPECT_EQ(Menu.MenuItemWidth, c.widthAfter) << where;
    }
}

TEST(SectionMenu, TheLongestColumnEndsAboveTheHintRow) {
    struct Case {
        int rows, n, base;
    };
    // 55 and 56 titles put 19 in the first column: from base 5 the last one
    // would stand on row 24, the hint row of a 24-row screen.
    const Case cases[] = {{24, 54, 5}, {24, 55, 4}, {24, 56, 4}, {25, 56, 5}, {50, 56, 5}};
    // The base is the row above the first title, so the longest column ends on row base + r1. On
    // 24 rows, 54 titles give 5 + 18 = 23, and 55 titles give 4 + 19 = 23, both just above the
    // hint.
    for (const Case& c : cases) {
        StartWith(MenuContent(c.n, 7), c.rows);
        OpenMenuUntilKeyWait();
        const MenuLayout layout = LayOutMenu();
        const std::string where = "rows=" + std::to_string(c.rows) + " n=" + std::to_string(c.n);
        EXPECT_EQ(layout.base, c.base) << where;
        const std::string last(SectionTitle(layout.r1));
        // Screen columns count from 1 and string positions from 0, hence the - 1.
        EXPECT_EQ(RowText(c.base + layout.r1).substr(layout.x1 - 1, last.size()), last) << where;
        EXPECT_EQ(RowText(c.rows).substr(3, 8), " Select ") << where;
    }
}

TEST(SectionMenu, TitlesStandInTheirColumns) {
    struct Case {
        int n, title, column, row;
    };
    // Width 30. n = 13: rows 9 to 21 at column 26. n = 17: 9 and 8 titles.
    // n = 34: 12, 11 and 11 titles, cut to 22 characters.
    const Case cases[] = {{13, 1, 26, 9},   {13, 13, 26, 21}, {17, 9, 6, 19},  {17, 10, 46, 11},
                          {17, 17, 46, 18}, {34, 12, 6, 20},  {34, 13, 30, 9}, {34, 23, 30, 19},
                          {34, 24, 54, 9},  {34, 34, 54, 19}};
    // A title's row is the base plus its place within its column. With 34 titles the base is 8, so
    // title 24, the first after last2 = 23, stands on row 9 of the third column.
    for (const Case& c : cases) {
        StartWith(MenuContent(c.n, 30, 3));
        OpenMenuUntilKeyWait();
        std::string title(SectionTitle(c.title));
        EXPECT_EQ(RowText(c.row).substr(c.column - 1, title.size()), title)
            << "n=" << c.n << " title " << c.title;
        // A fresh start selects title 1, so it alone is drawn in the bar's colour.
        uint8_t expected = c.title == 1 ? Menu.MenuBarColour : Menu.MenuColour;
        EXPECT_EQ(AttributeAt(c.column, c.row), expected) << "n=" << c.n << " title " << c.title;
    }
}

TEST(SectionMenu, DrawsFrameHeadingBandTitlesAndHint) {
    encode::ManuscriptContent content = MenuContent(4, 8, 2);
    content.menuColourScheme = 4;  // 4Fh, bar 30h
    StartWith(content);
    OpenMenuUntilKeyWait();
    EXPECT_EQ(Menu.MenuColour, 0x4F);
    EXPECT_EQ(Menu.MenuBarColour, 0x30);
    const std::string ramp =
        std::string(11, '\xB0') + std::string(5, '\xB1') + std::string(3, '\xB2') + '\xDB';
    // The right ramp has one light cell fewer than the left. The row then adds up to 20 + 41 + 19
    // = 80 columns.
    const std::string rampBack =
        '\xDB' + std::string(3, '\xB2') + std::string(5, '\xB1') + std::string(10, '\xB0');
    EXPECT_EQ(RowText(1), ramp + std::string(41, '\xDF') + rampBack);
    // The nine letters take columns 36 to 44 of the 41-column middle, with 15 blanks before them
    // and 17 after.
    EXPECT_EQ(RowText(2), ramp + std::string(15, ' ') + "Heading 1" + std::string(17, ' ') + rampBack);
    // The attribute keeps background 4 from 4Fh in its high half and puts yellow, Eh, in the low
    // half.
    EXPECT_EQ(AttributeAt(36, 2), 0x4E) << "headings are yellow on the menu background";
    EXPECT_EQ(AttributeAt(1, 2), 0x4F);
    // With two headings the band takes rows 1 to 4: the top edge, one row for each heading, and
    // the bottom edge.
    EXPECT_EQ(RowText(4), ramp + std::string(41, '\xDC') + rampBack);
    // Below the band the single-line frame shows.
    EXPECT_EQ(CharAt(1, 5), 0xB3);
    EXPECT_EQ(CharAt(80, 5), 0xB3);
    EXPECT_EQ(CharAt(1, 25), 0xC0);
    EXPECT_EQ(CharAt(80, 25), 0xD9);
    // Four titles of width 8: base 11, column 37; title 1 carries the bar.
    EXPECT_EQ(RowText(12).substr(36, 8), "WWWWWWWW");
    EXPECT_EQ(AttributeAt(37, 12), 0x30);
    // Columns 37 and 44 are the two ends of the eight-character title, so the bar covers its full
    // width.
    EXPECT_EQ(AttributeAt(44, 12), 0x30);
    EXPECT_EQ(RowText(13).substr(36, 8), "Title 2 ");
    EXPECT_EQ(AttributeAt(37, 13), 0x4F);
    constexpr std::string_view Hint =
        " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
    // Ties the text to the 74 columns read from the row below, columns 4 to 77, so that a change
    // of wording cannot leave that count behind.
    static_assert(Hint.size() == 74);
    EXPECT_EQ(RowText(25).substr(3, 74), Hint);
    EXPECT_EQ(AttributeAt(4, 25), 0x4F);
    EXPECT_EQ(AttributeAt(40, 20), 0x4F) << "the screen is cleared in MenuColour";
}

TEST(SectionMenu, HeadingBandFollowsTheHeadingCount) {
    for (int headings = 0; headings <= 3; ++headings) {
        StartWith(MenuContent(3, 8, headings));
        OpenMenuUntilKeyWait();
        if (headings == 0) {
            EXPECT_EQ(CharAt(1, 1), 0xDA) << "no band: the frame's corner";
            EXPECT_EQ(CharAt(2, 1), 0xC4);
            continue;
        }
        // Column 25 lies in the middle stretch, columns 21 to 61, so it shows the band's edge and
        // not the ramp.
        EXPECT_EQ(CharAt(25, 1), 0xDF) << "h=" << headings;
        for (int j = 1; j <= headings; ++j) {
            EXPECT_NE(RowText(j + 1).find("Heading " + std::to_string(j)), std::string::npos)
                << "h=" << headings;
        }
        // The band's lower edge moves down with the headings: three of them fill rows 2 to 4, the
        // edge is on row 5, and the frame shows again from row 6.
        EXPECT_EQ(CharAt(25, headings + 2), 0xDC) << "h=" << headings;
        EXPECT_EQ(CharAt(1, headings + 3), 0xB3) << "h=" << headings << ": the frame below the band";
    }
}

// On a colour display schemes 13, 21 and 45 take the colours of 3, 1 and 5 but fill the band's
// sides with a single character. On a monochrome one the colours are 0Fh and 70h whatever the
// scheme, while the number still decides the ornament.
TEST(SectionMenu, ColoursByMenuScheme) {
    struct Case {
        int scheme;
        bool colour;
        uint8_t menu, bar;
        int schemeAfter;
        char ornament;  // 0 for the shade ramp
    };
    const Case cases[] = {
        {0, true, 0x9F, 0xF0, 0, 0},        {1, true, 0x1E, 0x4F, 1, 0},
        {2, true, 0x07, 0x30, 2, 0},        {3, true, 0x07, 0x40, 3, 0},
        {5, true, 0x2F, 0x02, 5, 0},        {6, true, 0x02, 0x70, 6, 0},
        {7, true, 0x02, 0x20, 7, 0},        {8, true, 0x6F, 0xE0, 8, 0},
        {9, true, 0x9F, 0x0F, 9, 0},        {10, true, 0x9F, 0xF0, 10, 0},
        {13, true, 0x07, 0x40, 13, '\xB0'}, {21, true, 0x1E, 0x4F, 21, '\xB1'},
        {40, true, 0x9F, 0xF0, 40, '\xB2'}, {45, true, 0x2F, 0x02, 45, '\xDB'},
        {60, true, 0x1E, 0x4F, 1, 0},       {60, false, 0x0F, 0x70, 60, '\xDB'},
        {2, false, 0x0F, 0x70, 2, 0},
    };
    for (const Case& c : cases) {
        encode::ManuscriptContent content = MenuContent(3, 8, 1);
        content.menuColourScheme = static_cast<uint8_t>(c.scheme);
        // These are the content's own colours, which schemes 1 and 21 use. Their values differ
        // from the other expected pairs, so a mix-up would show.
        content.menuColour = 0x1E;
        content.menuBarColour = 0x4F;
        StartWith(content, 25, c.colour);
        OpenMenuUntilKeyWait();
        std::string where = "scheme " + std::to_string(c.scheme) + (c.colour ? " colour" : " mono");
        EXPECT_EQ(Menu.MenuColour, c.menu) << where;
        EXPECT_EQ(Menu.MenuBarColour, c.bar) << where;
        // Opening the menu can rewrite the scheme: 60 becomes 1 on a colour display, which also
        // brings back the ramp, but stays 60 in monochrome.
        EXPECT_EQ(MenuColourScheme(), c.schemeAfter) << where;
        EXPECT_EQ(AttributeAt(40, 20), c.menu) << where;
        std::string row1 = RowText(1);
        if (c.ornament == 0) {
            EXPECT_EQ(row1.substr(0, 2), "\xB0\xB0") << where;
            EXPECT_EQ(row1.substr(19, 1), "\xDB") << where;
        } else {
            EXPECT_EQ(row1.substr(0, 20), std::string(20, c.ornament)) << where;
            // The right side starts at string position 61, after 20 ornament cells and the 41 of
            // the middle, and is 19 wide.
            EXPECT_EQ(row1.substr(61, 19), std::string(19, c.ornament)) << where;
        }
    }
}

// Runs the menu on the keys given, ended by C, from a selection.
struct KeyCase {
    int n;
    int from;
    // A scan code when extended is true, otherwise a character code. The same number can mean
    // either: 48h is both Up and the letter H.
    uint8_t code;
    bool extended;
    int to;
};

// Left and Right keep the row where they can. With 17 titles Right goes from 2 to 2 + 9 = 11; from
// 9 the second column has no ninth row, so it stops at 17. With 34 titles Right from 20, row 8 of
// the second column, gives 23 + 8 = 31, and Left from 1 wraps to 24. Up-casing takes 20h off an
// extended code, so 67h becomes 47h, the code of Home.
TEST(SectionMenu, KeysMoveTheBar) {
    const KeyCase cases[] = {
        // Up and Down wrap; Home and End.
        {5, 1, keys::Up, true, 5},
        {5, 5, keys::Down, true, 1},
        {5, 3, keys::Up, true, 2},
        {5, 3, keys::Down, true, 4},
        {5, 4, keys::Home, true, 1},
        {5, 2, keys::End, true, 5},
        // One column: Left and Right do nothing.
        {5, 3, keys::Left, true, 3},
        {5, 3, keys::Right, true, 3},
        // Two columns, n = 17 (r1 = 9).
        {17, 2, keys::Right, true, 11},
        {17, 11, keys::Left, true, 2},
        {17, 9, keys::Right, true, 17},
        {17, 17, keys::Right, true, 8},
        {17, 12, keys::Right, true, 3},
        // Three columns, n = 34 (r1 = 12, last2 = 23).
        {34, 12, keys::Right, true, 24},
        {34, 20, keys::Right, true, 31},
        {34, 12, keys::Left, true, 34},
        {34, 1, keys::Left, true, 24},
        {34, 13, keys::Left, true, 1},
        {34, 24, keys::Left, true, 13},
        {34, 30, keys::Right, true, 7},
        // Up-cased extended codes land on the movement keys.
        {5, 3, 0x67, true, 1},    // Ctrl-F10 as Home
        {5, 3, 0x68, true, 2},    // Alt-F1 as Up
        {5, 3, 0x6F, true, 5},    // Alt-F8 as End
        {5, 3, 0x70, true, 4},    // Alt-F9 as Down
        {17, 2, 0x6B, true, 11},  // Alt-F4 as Left
        {17, 2, 0x6D, true, 11},  // Alt-F6 as Right
        // Other keys do nothing: an unused extended key, plain letters that share
        // scan codes, any other plain key.
        {5, 3, keys::F1, true, 3},
        {5, 3, 'H', false, 3},
        {5, 3, 'P', false, 3},
        {5, 3, 'x', false, 3},
    };
    for (const KeyCase& c : cases) {
        StartWith(MenuContent(c.n, 10));
        // Set after StartWith, because a fresh start puts the selection back to title 1.
        Menu.MenuSelection = static_cast<uint8_t>(c.from);
        headless::AddKey(c.code, c.extended);
        PressKey('C');
        ShowSectionMenu();
        std::string where = "n=" + std::to_string(c.n) + " from " + std::to_string(c.from) + " code " +
                            std::to_string(c.code) + (c.extended ? " extended" : "");
        EXPECT_EQ(Menu.MenuSelection, c.to) << where;
        // Cancelling with C is reported as 27, the code of Esc, so a caller sees both as the same
        // answer. Accepting a title leaves 0 instead.
        EXPECT_EQ(Prompts.PromptKey, 27) << where;
        // Moving the bar never scrolls the manuscript; only Enter does.
        EXPECT_EQ(Window.TopLine, 1) << where;
    }
}

TEST(SectionMenu, TheBarFollowsTheSelection) {
    StartWith(MenuContent(5, 10));
    PressExtended(keys::Down);
    PressExtended(keys::Down);
    EXPECT_THROW(ShowSectionMenu(), headless::OutOfKeys);
    // Five titles of width 10 have base 11 and start at column 36, so the first three stand on
    // rows 12 to 14. Rows 12 and 13 must have lost the bar on its way down.
    int x = 41 - 5;
    EXPECT_EQ(AttributeAt(x, 11 + 1), Menu.MenuColour);
    EXPECT_EQ(AttributeAt(x, 11 + 2), Menu.MenuColour);
    EXPECT_EQ(AttributeAt(x, 11 + 3), Menu.MenuBarColour);
    EXPECT_EQ(AttributeAt(x + 9, 11 + 3), Menu.MenuBarColour);
}

TEST(SectionMenu, EnterShowsTheChosenSection) {
    StartWith(MenuContent(5, 10));
    PressExtended(keys::Down);
    PressExtended(keys::Down);
    PressKey(keys::Enter);
    ShowSectionMenu();
    EXPECT_EQ(Prompts.PromptKey, 0);
    EXPECT_EQ(Window.TopLine, 7);
    // Row 1 holds the status bar, so the text starts on row 2.
    EXPECT_EQ(RowText(2).substr(0, 7), "Line 7 ");
    EXPECT_EQ(AttributeAt(1, 1), 0x70) << "the status bar is back";
    EXPECT_FALSE(CursorIsVisible());
}

TEST(SectionMenu, CancelKeepsThePlaceAndTheSelection) {
    StartWith(MenuContent(5, 10));
    Window.TopLine = 4;
    PressExtended(keys::End);
    PressKey('c');
    ShowSectionMenu();
    EXPECT_EQ(Prompts.PromptKey, 27);
    EXPECT_EQ(Window.TopLine, 4);
    EXPECT_EQ(RowText(2).substr(0, 7), "Line 4 ");
    EXPECT_EQ(Menu.MenuSelection, 5);
    // Reopened, the bar is on the title chosen last.
    OpenMenuUntilKeyWait();
    EXPECT_EQ(AttributeAt(36, 11 + 5), Menu.MenuBarColour);
    EXPECT_EQ(AttributeAt(36, 11 + 1), Menu.MenuColour);
}

TEST(SectionMenu, QEndsTheProgramAtOnce) {
    for (uint8_t key : {uint8_t('Q'), uint8_t('q')}) {
        StartWith(MenuContent(3, 10));
        PressKey(key);
        // The headless platform reports the program's end as an exception, so the line after
        // ShowSectionMenu is reached only if the menu wrongly came back.
        try {
            ShowSectionMenu();
            ADD_FAILURE() << "the menu returned after " << key;
        } catch (const headless::ProgramEnded& ended) {
            EXPECT_EQ(ended.exitCode, 0);
            EXPECT_FALSE(headless::DisplayOpen()) << "Shutdown gave the display back";
        }
    }
}

TEST(SectionMenu, QuitBoxAsksAndEndsOnQOrY) {
    struct Case {
        uint8_t code;
        bool extended;
    };
    // PgDn's scan code is the code of Q: the box does not look at the extended flag.
    const Case cases[] = {{'Y', false}, {'y', false}, {'Q', false}, {keys::PgDn, true}};
    for (const Case& c : cases) {
        StartWith(MenuContent(3, 10));
        PressKey(keys::Esc);
        PressKey('x');  // ignored by the box
        headless::AddKey(c.code, c.extended);
        try {
            ShowSectionMenu();
            ADD_FAILURE() << "the menu returned after " << int(c.code);
        } catch (const headless::ProgramEnded& ended) {
            EXPECT_EQ(ended.exitCode, 0) << int(c.code);
        }
    }
}

TEST(SectionMenu, QuitBoxStandsInTheMiddle) {
    struct Case {
        int rows, headings, questionRow;
    };
    const Case cases[] = {{25, 0, 13}, {25, 3, 14}, {50, 1, 26}};
    for (const Case& c : cases) {
        StartWith(MenuContent(3, 10, c.headings), c.rows);
        // The Esc is used up by the menu, so the key wait that runs dry is the one inside the box,
        // and the box is left on the screen.
        PressKey(keys::Esc);
        OpenMenuUntilKeyWait();
        // The frame runs from row r - 1 to r + 5 and from column 21 to 61, which makes 7 rows by
        // 41 columns. The question on row r + 2 is its middle row: for question row 13 the box
        // fills rows 10 to 16.
        int r = c.questionRow - 2;
        std::string where = "rows " + std::to_string(c.rows) + " h=" + std::to_string(c.headings);
        EXPECT_EQ(RowText(c.questionRow).substr(34, 12), "Quit ? (Y/N)") << where;
        EXPECT_EQ(AttributeAt(35, c.questionRow), Menu.MenuColour) << where;
        EXPECT_EQ(CharAt(21, r - 1), 0xC9) << where;
        EXPECT_EQ(CharAt(61, r + 5), 0xBC) << where;
        EXPECT_EQ(RowText(r + 1).substr(21, 39), std::string(39, ' ')) << where << ": the box is cleared";
    }
}

TEST(SectionMenu, QuitBoxEscOrNGivesTheMenuBack) {
    for (uint8_t key : {uint8_t(keys::Esc), uint8_t('n')}) {
        StartWith(MenuContent(3, 10));
        // Moving to title 2 first shows that the box gives back the current selection and not the
        // one at the start.
        PressExtended(keys::Down);
        PressKey(keys::Esc);
        PressKey(key);
        OpenMenuUntilKeyWait();
        EXPECT_EQ(RowText(13).find("Quit"), std::string::npos) << int(key);
        // Three titles: base 12, column 36; the bar still on title 2.
        EXPECT_EQ(RowText(13).substr(35, 10), std::string(10, 'W'));
        EXPECT_EQ(AttributeAt(36, 14), Menu.MenuBarColour) << int(key);
        EXPECT_EQ(AttributeAt(36, 13), Menu.MenuColour) << int(key);
        // With 25 rows and no headings the box's top left corner stood here, on row 10.
        EXPECT_EQ(CharAt(21, 10), ' ') << "the box's corner is gone";
        EXPECT_EQ(RowText(25).substr(3, 7), " Select");
    }
}

TEST(SectionMenu, ThreeColumnsCutTheTitlesForTheRestOfTheRun) {
    encode::ManuscriptContent content = MenuContent(40, 25);
    StartWith(content);
    PressKey('C');
    ShowSectionMenu();
    EXPECT_EQ(Menu.MenuItemWidth, 22);
    // The stored titles are cut too, not just their display, and short ones are padded to the same
    // 22 characters.
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(SectionTitle(i).size(), 22u) << "title " << i;
    EXPECT_EQ(SectionTitle(1), std::string(22, 'W'));
    // A second opening keeps the cut and the layout.
    PressKey('C');
    ShowSectionMenu();
    EXPECT_EQ(LayOutMenu().x1, 17 - 11);
}

TEST(SectionMenu, AcceptStaysInsideTheManuscript) {
    // Five titles, but only three sections; section 2's word 0 and section 3's
    // word past the last line.
    std::vector<uint8_t> areas = test::BuildAreas(MenuContent(5, 10));
    areas[offset::SectionCount] = 3;
    areas[offset::SectionTable + 2] = 0;
    areas[offset::SectionTable + 3] = 0;
    areas[offset::SectionTable + 4] = 0x60;
    // In either byte order the word made of 60h and EAh is far beyond the 15 lines.
    areas[offset::SectionTable + 5] = 0xEA;
    struct Case {
        int title;
        int topLine;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {3, 15}, {4, 6}, {5, 6}};
    for (const Case& c : cases) {
        // FreshStart is called directly because StartWith would build the areas anew from content
        // and lose the changed bytes.
        test::FreshStart(areas);
        PrepareSectionTitles();
        Window.TopLine = 6;
        Menu.MenuSelection = static_cast<uint8_t>(c.title);
        PressKey(keys::Enter);
        ShowSectionMenu();
        EXPECT_EQ(Window.TopLine, c.topLine) << "title " << c.title;
    }
}

}  // namespace
}  // namespace quire
