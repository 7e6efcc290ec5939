// The two bars as golden rows (titles or none, help file or none, each output
// permission), the position display and its rounding, the section name between
// its limits, and the small writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "platform/headless/headless.h"
#include "screen/console.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

// The bottom row's columns depend on this length. " L:" and a ten-character position take columns
// 1 to 13 and these 40 characters take 14 to 53, so the output hint starts at 54. In code page
// 437, \x18 and \x19 show as the up and down arrows.
const std::string KeyHints = " \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";

// The key-hint row with a position and an output hint.
std::string KeyHintRow(const std::string& position, const std::string& output) {
    // The longest output hint, "<P>rint, <T>o file,", has 19 characters and fills columns 54 to
    // 72, right up to the quit hint. A shorter one leaves blanks, because Row starts from 80
    // spaces.
    return Row({{1, " L:" + position + KeyHints}, {54, output}, {73, " <Q>uit "}});
}

// A manuscript of numbered lines with a title, section titles and their first
// lines, and an output permission.
encode::ManuscriptContent Titled(int count, std::string title, std::vector<std::string> sectionTitles,
                                 std::vector<uint16_t> sectionLines, uint8_t permission = 0) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(count));
    content.title = std::move(title);
    content.sectionTitles = std::move(sectionTitles);
    content.sectionLines = std::move(sectionLines);
    content.outputPermission = permission;
    return content;
}

using StatusBarTest = ViewerTest;

TEST_F(StatusBarTest, BarsWithoutSectionTitles) {
    struct Case {
        uint8_t permission;
        std::string output;
    };
    // Permission 2 includes what 1 offers. The values above 2 must look like 0, so 3 and 255 show
    // no output hint.
    const Case cases[] = {{0, ""}, {1, "<P>rint, "}, {2, "<P>rint, <T>o file,"}, {3, ""}, {255, ""}};
    for (const Case& c : cases) {
        Load(Titled(100, "Quire Guide", {}, {}, c.permission));
        RunKeys();
        EXPECT_EQ(RowText(1), Row({{1, "Quire Guide"}, {65, " <H>elp, <I>nfo "}})) << "permission " << int(c.permission);
        EXPECT_EQ(RowText(25), KeyHintRow("   23  23%", c.output)) << "permission " << int(c.permission);
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(AttributeAt(column, 1), 0x70) << "column " << column;
            ASSERT_EQ(AttributeAt(column, 25), 0x70) << "column " << column;
        }
    }
}

TEST_F(StatusBarTest, TitleRowOffersF1WithOrWithoutAHelpFile) {
    // One section title: the page shows at start, and the hint still offers
    // the menu. The carried help stands in for a missing file.
    Load(Titled(100, "Quire Guide", {"Keys"}, {1}));
    RunKeys();
    EXPECT_TRUE(HelpFile.HelpFileFound);
    EXPECT_EQ(RowText(1), Row({{1, "Quire Guide"}, {34, "\x15-Keys"}, {61, " F1, <M>enu, <I>nfo "}}));
    PutHelpFile();
    Load(Titled(100, "Quire Guide", {"Keys"}, {1}));
    RunKeys();
    EXPECT_EQ(RowText(1), Row({{1, "Quire Guide"}, {34, "\x15-Keys"}, {61, " F1, <M>enu, <I>nfo "}}));
}

TEST_F(StatusBarTest, HelpFileIsLookedForWhenTheHelpIsFirstAskedFor) {
    struct Case {
        const char* name;
        std::filesystem::path below;  // where HELP.DOC lies under the test's directory
        bool found;
    };
    const Case cases[] = {
        {"in the current directory", "", true},
        {"along PATH", "share/quire", true},
        // A path cut to 80 characters would name some other file.
        {"along PATH, its path too long", std::string(90, 'd'), false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(directory_ / "HELP.DOC");
        const std::filesystem::path help = PutHelpFile(c.below);
        setenv("PATH", ((directory_ / "missing").string() + ":" + (directory_ / c.below).string()).c_str(), 1);
        Load(Titled(10, "", {}, {}));
        RunKeys();
        EXPECT_EQ(HelpFile.HelpFilePath, "") << c.name << ": not looked for at start-up";
        Load(Titled(10, "", {}, {}));
        headless::AddKeys("H");
        RunKeys();
        EXPECT_EQ(HelpFile.HelpFilePath, c.found ? help.string() : "") << c.name;
        std::filesystem::remove(help);
    }
}

TEST_F(StatusBarTest, PositionShowsTheLastLineAndTheRoundedShare) {
    struct Case {
        int lines, rows;
        uint16_t top;
        std::string shown;  // columns 4 to 13 of the bottom row
    };
    const Case cases[] = {
        {100, 25, 1, "   23  23%"},   {100, 25, 78, "  100 100%"},  {100, 25, 89, "  100 100%"},
        {10, 25, 1, "   10 100%"},    {200, 25, 1, "   23  12%"},   // 11.5 rounds up
        {920, 25, 1, "   23   3%"},   // 2.5 rounds up
        {300, 25, 1, "   23   8%"},   {207, 25, 1, "   23  11%"},  {46, 25, 1, "   23  50%"},
        {16800, 25, 16779, "16800 100%"},  {16800, 25, 1, "   23   0%"},  {500, 50, 1, "   48  10%"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines(c.lines, "x");
        Load(TextManuscript(lines), c.rows);
        Window.TopLine = c.top;
        ShowStatusBar();
        // The fourteenth character is the blank that begins the key hints, so a position wider
        // than its ten columns fails here too.
        EXPECT_EQ(RowText(c.rows).substr(0, 14), " L:" + c.shown + " ")
            << c.lines << " lines, " << c.rows << " rows, TopLine " << c.top;
    }
}

TEST_F(StatusBarTest, SectionBeingReadIsNamedOnTheTitleRow) {
    struct Case {
        uint16_t top;
        std::string shown;
        int column;
    };
    // Limits 14 and 60: "\x15-Alpha" starts at 14 + (47 - 7) / 2.
    const Case cases[] = {{1, "\x15-Alpha", 34}, {3, "\x15-Alpha", 34}, {4, "\x15-Alpha", 34}, {29, "\x15-Alpha", 34},
                          {30, "\x15-Beta", 34},  {59, "\x15-Beta", 34},  {60, "\x15-Gamma", 34}, {99, "\x15-Gamma", 34}};
    Load(Titled(100, "Quire Guide", {"Alpha   ", "Beta", "Gamma"}, {4, 30, 60}));
    // The program is not run here, so the flag is set by hand; it decides the hint and with it the
    // right limit.
    HelpFile.HelpFileFound = true;
    for (const Case& c : cases) {
        Window.TopLine = c.top;
        ShowStatusBar();
        EXPECT_EQ(RowText(1), Row({{1, "Quire Guide"}, {c.column, c.shown}, {61, " F1, <M>enu, <I>nfo "}}))
            << "TopLine " << c.top;
    }
    // ShowPosition alone replaces a longer title completely.
    Window.TopLine = 1;
    ShowPosition();
    // Both names start at column 34, but "\x15-Alpha" ends at 40 and "\x15-Beta" at 39. An "a"
    // left in column 40 would show that the old name was not cleared.
    Window.TopLine = 30;
    ShowPosition();
    EXPECT_EQ(RowText(1), Row({{1, "Quire Guide"}, {34, "\x15-Beta"}, {61, " F1, <M>enu, <I>nfo "}}));
}

TEST_F(StatusBarTest, LongTitlesStayBetweenTheLimits) {
    const std::string title(30, 'T');
    constexpr std::string_view Forty = "The forty characters of a section title.";
    // With "\x15-" in front the name is 42 characters wide, more than the 29 columns from 32 to 60
    // and the 34 from 32 to 65, so both cut cases really cut.
    static_assert(Forty.size() == 40);
    const std::string longName(Forty);
    const std::string name36(36, 'n'), name37(37, 'n');
    struct Case {
        const char* what;
        std::string manuscriptTitle, sectionTitle;
        bool help;
        std::string expected;
    };
    const std::string hint = " F1, <M>enu, <I>nfo ";
    const Case cases[] = {
        // The left limit moves one column to the left for a long title.
        {"left limit moved", std::string(20, 'T'), name36, true,
         Row({{1, std::string(20, 'T')}, {22, "\x15-" + name36}, {61, hint}})},
        // Exactly as wide as the limits, 22 to 60: whole, up to column 60.
        {"fills the limits", std::string(20, 'T'), name37, true,
         Row({{1, std::string(20, 'T')}, {22, "\x15-" + name37}, {61, hint}})},
        // Too wide for the limits: cut at the right limit, no gaps written.
        {"cut, help", title, longName, true, Row({{1, title}, {32, ("\x15-" + longName).substr(0, 29)}, {61, hint}})},
        {"cut, no help", title, longName, false,
         Row({{1, title}, {32, ("\x15-" + longName).substr(0, 34)}, {66, "<M>enu, <I>nfo "}})},
    };
    for (const Case& c : cases) {
        Load(Titled(100, c.manuscriptTitle, {c.sectionTitle, "End"}, {1, 50}));
        HelpFile.HelpFileFound = c.help;
        ShowStatusBar();
        EXPECT_EQ(RowText(1), c.expected) << c.what;
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, 1), 0x70) << c.what;
    }
    // A short title after a cut one leaves nothing of it behind.
    Load(Titled(100, title, {longName, "End"}, {1, 50}));
    HelpFile.HelpFileFound = true;
    ShowStatusBar();
    // The cut name filled columns 32 to 60. The new one is five characters wide and starts at 32 +
    // (29 - 5) / 2 = 44, so the columns on both sides of it have to be blanked.
    Window.TopLine = 50;
    ShowPosition();
    EXPECT_EQ(RowText(1), Row({{1, title}, {44, "\x15-End"}, {61, hint}}));
}

TEST_F(StatusBarTest, SmallWriters) {
    Load(Titled(30, "", {}, {}));
    EXPECT_EQ(NumberText(23, 5), "   23");
    EXPECT_EQ(NumberText(0, 1), "0");
    // The width is a minimum: a number with more digits is written whole, not cut.
    EXPECT_EQ(NumberText(65535, 3), "65535");
    EXPECT_EQ(NumberText(7, 0), "7");

    for (auto [before, after] : {std::pair<std::string, std::string>{"Keys   ", "Keys"},
                                 {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"x", "x"}}) {
        std::string text = before;
        TrimRight(text);
        EXPECT_EQ(text, after) << "[" << before << "]";
    }

    struct Centred {
        int left, right;
        std::string text;
        int column;
    };
    // The start is left + (width - length) / 2, rounded down: 21 characters in 80 columns start at
    // 1 + 59 / 2 = 30. A text wider than its limits starts at the left one and is not cut, so the
    // twelve characters run on to column 21.
    for (const Centred& c : {Centred{1, 80, std::string(20, 'a'), 31}, Centred{1, 80, std::string(21, 'a'), 30},
                             Centred{10, 19, std::string(10, 'a'), 10}, Centred{10, 19, std::string(12, 'a'), 10},
                             Centred{10, 20, "abc", 14}}) {
        // The check compares the whole row, so the text of the case before has to go first.
        ClearBottomRow();
        CentreOnRow(c.left, c.right, 25, 0x4E, c.text);
        EXPECT_EQ(RowText(25), Row({{c.column, c.text}})) << c.left << ".." << c.right << " " << c.text.size();
        EXPECT_EQ(AttributeAt(c.column, 25), 0x4E);
    }

    Colours.NormalColour = 0x1F;
    WriteAt(1, 24, 0x07, "ZZZ");
    ClearBottomRow();
    EXPECT_EQ(RowText(25), Row({}));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, 25), 0x1F);
    EXPECT_EQ(RowText(24), Row({{1, "ZZZ"}}));  // the row above is not touched

    UseNormalColour();
    EXPECT_EQ(TextAttribute(), 0x1F);

    MoveCursor(5, 25);
    SetTextAttribute(0x2A);
    WriteAtCursor("abc");
    // The second call carries on where the first left the cursor: three and two characters from
    // column 5 end in column 9, and the cursor waits in column 10.
    WriteAtCursor("de");
    EXPECT_EQ(RowText(25), Row({{5, "abcde"}}));
    EXPECT_EQ(AttributeAt(9, 25), 0x2A);
    EXPECT_EQ(CursorColumn(), 10);
    EXPECT_EQ(CursorRow(), 25);
}

}  // namespace
}  // namespace quire::test
