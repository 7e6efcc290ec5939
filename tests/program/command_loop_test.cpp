// The command loop driven by scripted keys: case-blind plain keys, extended
// codes up-cased onto handled ones, the Enter-repeat rule, F10, the quit
// question and Q, checked on the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "navigation/search.h"
#include "navigation/section_menu.h"
#include "program/startup.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

// Runs the command loop on the scripted keys until they are used up.
void RunLoop() { EXPECT_THROW(CommandLoop(), headless::OutOfKeys); }

// A hundred numbered lines with the given section titles (sections at 1, 50, ...).
encode::ManuscriptContent Manuscript100(int titles = 0, uint8_t permission = 0) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(100));
    content.title = "Loop";
    content.outputPermission = permission;
    for (int i = 0; i < titles; ++i) {
        content.sectionTitles.push_back("Part " + std::to_string(i + 1));
        content.sectionLines.push_back(static_cast<uint16_t>(1 + 49 * i));
    }
    return content;
}

// Tests either call Begin and then CommandLoop, or only Load and then the whole program. Module
// state outlives a call, so tests start each case afresh, and keys are scripted after Begin.
class CommandLoopTest : public ViewerTest {
protected:
    // Fresh modules on the manuscript, both bars and the first page drawn.
    void Begin(const encode::ManuscriptContent& content) {
        // Load comes first because the steps after it work on the loaded manuscript: the titles
        // are prepared before the bars are drawn.
        Load(content);
        PrepareSectionTitles();
        ShowStatusBar();
        RedrawPage();
        // Taken only after drawing, since BarsReplaced compares the current row 1 with this copy
        // and means nothing before Begin has run.
        titleRow_ = RowText(1);
    }

    // True when something full-screen (the section menu) has replaced the bars.
    bool BarsReplaced() { return RowText(1) != titleRow_; }

    // A repeat search would find "Line 50" and bring it onto row 12.
    void ArmRepeatSearch() {
        Search.SearchText = "Line 50";
        // The fields are filled by hand because no search prompt has run. The pattern is the text
        // in upper case, and the range below takes in all 100 lines.
        Search.SearchPattern = "LINE 50";
        Search.firstLine = 1;
        Search.lastLine = 100;
    }

    std::string titleRow_;
};

TEST_F(CommandLoopTest, PlainKeysAreCaseBlind) {
    for (char key : {'i', 'I'}) {
        Begin(Manuscript100());
        PressKey(key);
        // Running out of keys inside the box throws before the box can close, so its saved window
        // is still on the stack.
        RunLoop();  // the Info box waits for its key
        EXPECT_EQ(SavedWindows.SavedWindowStack.size(), 1u) << key;
    }
    for (char key : {'f', 'F'}) {
        Begin(Manuscript100());
        PressKey(key);
        RunLoop();
        EXPECT_EQ(RowText(25).substr(0, 15), " Text to find: ") << key;
    }
    for (char key : {'h', 'H'}) {
        Begin(Manuscript100());
        PressKey(key);
        RunLoop();
        EXPECT_EQ(RowText(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ") << key;
    }
    Begin(Manuscript100());
    PressExtended(keys::F1);  // the help viewer's other key
    RunLoop();
    EXPECT_EQ(RowText(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ");
    // A repeat must leave RepeatSearch false again, as well as moving the page.
    for (char key : {'r', 'R'}) {
        Begin(Manuscript100());
        ArmRepeatSearch();
        PressKey(key);
        RunLoop();
        EXPECT_EQ(Window.TopLine, 40) << key;
        EXPECT_FALSE(Search.RepeatSearch) << key;
    }
    for (char key : {'m', 'M'}) {
        // Two titles are the fewest that let M open the section menu. With one, the key is
        // refused, as the next test checks.
        Begin(Manuscript100(2));
        PressKey(key);
        RunLoop();
        EXPECT_TRUE(BarsReplaced()) << key;
    }
    for (char key : {'q', 'Q'}) {
        Begin(Manuscript100());
        PressKey(key);
        // Called directly because RunLoop expects an exception, whereas Q makes the loop return
        // normally. No pending keys means that Q itself was consumed.
        CommandLoop();  // returns: the loop is over
        EXPECT_EQ(headless::PendingKeys(), 0) << key;
    }
}

TEST_F(CommandLoopTest, KeysWhoseConditionFailsOnlyRefreshThePosition) {
    struct Case {
        const char* what;
        int titles;
        // T is refused at permission 1 and P at 0, so each case carries its own value. The R and M
        // cases use 2, so their refusal comes from the search text or the titles.
        uint8_t permission;
        char key;
    };
    const Case cases[] = {
        {"R without a search text", 0, 2, 'R'}, {"M with one title", 1, 2, 'M'}, {"M without titles", 0, 2, 'M'},
        {"T without permission", 0, 1, 'T'},    {"P without permission", 0, 0, 'P'},
        {"Enter without a search", 0, 0, '\r'}, {"a key without a row", 0, 0, 'z'},
    };
    for (const Case& c : cases) {
        Begin(Manuscript100(c.titles, c.permission));
        std::vector<std::string> before;
        for (int row = 1; row <= 25; ++row) before.push_back(RowText(row));
        // These ten characters cover columns 4 to 13. The rows can match the earlier copy only if
        // the loop rewrites the position even for a key it refuses.
        WriteAt(4, 25, 0x70, "??????????");  // the position display, spoilt
        PressKey(c.key);
        // A second key without a row gives the loop another turn without moving the page.
        PressKey('z');
        RunLoop();
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), before[row - 1]) << c.what << ", row " << row;
        EXPECT_EQ(Window.TopLine, 1) << c.what;
    }
}

// Codes 61h to 7Ah lose 20h, as lower-case letters do: 68h becomes 48h, the code of Up, and 71h
// becomes 51h, PgDn. 84h lies outside that range and stays as it is.
TEST_F(CommandLoopTest, ExtendedCodesAreUpCasedOntoHandledKeys) {
    struct Case {
        const char* what;
        uint8_t scan;
        // A page step is 22 lines, so 40 becomes 18 or 62. Rows 2 to 24 show 23 lines, so the last
        // page of 100 lines starts at 100 - 23 + 1 = 78.
        uint16_t topAfter;
        // Left and Right move by one column, their Ctrl forms by eight: 20 becomes 12 or 28.
        uint8_t offsetAfter;
    };
    // From TopLine 40 and ColumnOffset 20 on 100 lines and 25 rows.
    const Case cases[] = {
        {"Alt-F1 as Up", 0x68, 39, 20},         {"Alt-F2 as PgUp", 0x69, 18, 20},
        {"Alt-F4 as Left", 0x6B, 40, 19},       {"Alt-F6 as Right", 0x6D, 40, 21},
        {"Alt-F8 as End", 0x6F, 78, 20},        {"Alt-F9 as Down", 0x70, 41, 20},
        {"Alt-F10 as PgDn", 0x71, 62, 20},      {"Ctrl-F10 as Home", 0x67, 1, 20},
        {"Ctrl-Left", keys::CtrlLeft, 40, 12},  {"Ctrl-Right", keys::CtrlRight, 40, 28},
        {"Ctrl-PgDn", keys::CtrlPgDn, 78, 20},  {"Ctrl-PgUp stays 84h", keys::CtrlPgUp, 1, 20},
        {"Del shares 53h", keys::Del, 40, 12},  {"Shift-F1 shares 54h", 0x54, 40, 28},
        {"Ctrl-Home: 57h has no row", keys::CtrlHome, 40, 20},
        {"Ctrl-End: 55h has no row", keys::CtrlEnd, 40, 20},
        {"F2 has no row", 0x3C, 40, 20},
        {"PgDn is not Q", keys::PgDn, 62, 20},  // 51h, the code of Q
        {"PgUp is not I", keys::PgUp, 18, 20},  // 49h, the code of I
    };
    for (const Case& c : cases) {
        Begin(Manuscript100());
        // Starting in the middle leaves room for a full step in every direction, so no expected
        // value except those of Home, End and their Ctrl forms comes from a limit.
        Window.TopLine = 40;
        Window.ColumnOffset = 20;
        PressExtended(c.scan);
        RunLoop();  // the loop goes on after every one of them
        EXPECT_EQ(Window.TopLine, c.topAfter) << c.what;
        EXPECT_EQ(Window.ColumnOffset, c.offsetAfter) << c.what;
        // An empty stack shows that PgUp did not open the Info box, though its code equals the
        // letter I. For PgDn, the exception RunLoop expects shows that it did not quit as Q.
        EXPECT_EQ(SavedWindows.SavedWindowStack.size(), 0u) << c.what;
    }
}

TEST_F(CommandLoopTest, EnterRepeatsOnlyRightAfterAConfirmedSearch) {
    struct Key {
        uint8_t code;
        // The flag is needed beside the code because an extended 0Dh is a different key from Enter
        // and clears the waiting repeat like any other.
        bool extended;
    };
    struct Case {
        const char* what;
        std::vector<Key> keys;
        uint16_t topAfter;
        bool repeatOnEnterAfter;
    };
    const Case cases[] = {
        {"Enter right after the search repeats it", {{keys::Enter, false}}, 40, true},
        {"any other key in between: Enter does nothing", {{keys::Down, true}, {keys::Enter, false}}, 2, false},
        {"an extended key with the code of Enter is not Enter", {{keys::Enter, true}}, 1, false},
    };
    for (const Case& c : cases) {
        Begin(Manuscript100());
        ArmRepeatSearch();
        Search.RepeatOnEnter = true;
        for (const Key& key : c.keys) headless::AddKey(key.code, key.extended);
        RunLoop();
        EXPECT_EQ(Window.TopLine, c.topAfter) << c.what;
        EXPECT_EQ(Search.RepeatOnEnter, c.repeatOnEnterAfter) << c.what;
    }
}

TEST_F(CommandLoopTest, F10IsMAndKeepsTheRepeatWaiting) {
    Begin(Manuscript100(1));  // one title: M and F10 do nothing
    ArmRepeatSearch();
    Search.RepeatOnEnter = true;
    PressExtended(keys::F10);
    RunLoop();
    // Unlike Down in the test before, F10 leaves the flag alone even when it has no menu to open.
    EXPECT_TRUE(Search.RepeatOnEnter);
    EXPECT_FALSE(BarsReplaced());
    PressKey(keys::Enter);
    // The loop can be entered again after the exception because its state lives in the modules.
    // The waiting repeat therefore still works.
    RunLoop();
    EXPECT_EQ(Window.TopLine, 40);

    Begin(Manuscript100(2));
    // The search itself is not armed here, since only the flag is checked and no Enter follows.
    Search.RepeatOnEnter = true;
    PressExtended(keys::F10);
    RunLoop();  // the section menu waits for its keys
    EXPECT_TRUE(BarsReplaced());
    EXPECT_TRUE(Search.RepeatOnEnter);
}

TEST_F(CommandLoopTest, EscOpensTheMenuWithTwoTitlesAndNeverAsksToQuit) {
    Begin(Manuscript100(2));
    PressKey(keys::Esc);
    RunLoop();
    EXPECT_TRUE(BarsReplaced());
    EXPECT_NE(RowText(25).substr(0, 17), "  Quit? (Y/N) Y  ");
}

TEST_F(CommandLoopTest, QuitQuestionWaitsForItsAnswer) {
    Begin(Manuscript100(1));
    // Copied before the question appears, to prove that it covers only the first 17 columns. Index
    // 17 of the string is column 18.
    const std::string bars = RowText(25);
    PressKey(keys::Esc);
    // Q is among the keys that do not answer, although it ends the program from the command loop
    // itself.
    for (auto [code, extended] : {std::pair<uint8_t, bool>{'x', false}, {' ', false}, {keys::Up, true},
                                  {'q', false}, {keys::F1, true}}) {
        headless::AddKey(code, extended);
    }
    RunLoop();  // every other key left the question standing
    EXPECT_EQ(RowText(25), "  Quit? (Y/N) Y  " + bars.substr(17));
    for (int column = 1; column <= 17; ++column) ASSERT_EQ(AttributeAt(column, 25), 0x07) << column;
    EXPECT_EQ(AttributeAt(18, 25), Colours.StatusColour);
    // Column 15 holds the Y, the suggested answer that Enter accepts.
    EXPECT_EQ(CursorColumn(), 15);
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_TRUE(CursorIsVisible());
    EXPECT_EQ(Window.TopLine, 1);
}

TEST_F(CommandLoopTest, QuitQuestionNoGoesOn) {
    for (auto [code, extended] : {std::pair<uint8_t, bool>{keys::Esc, false}, {'n', false}, {'N', false},
                                  {'N', true}}) {  // an extended 4Eh counts by its code alone
        Begin(Manuscript100());
        const std::string bars = RowText(25);
        PressKey(keys::Esc);
        headless::AddKey(code, extended);
        // Down proves that the loop carries on after the refusal, and it makes the position
        // change.
        PressExtended(keys::Down);
        RunLoop();
        EXPECT_EQ(Window.TopLine, 2) << "code " << int(code);
        // With TopLine 2 the last line shown is 2 + 22 = 24, which is 24% of 100. Only columns 4
        // to 13 may differ from the earlier bar, so the question must be gone completely.
        EXPECT_EQ(RowText(25), bars.substr(0, 3) + "   24  24%" + bars.substr(13)) << "code " << int(code);
        EXPECT_FALSE(CursorIsVisible()) << "code " << int(code);
    }
}

TEST_F(CommandLoopTest, QuitQuestionYesEndsTheProgram) {
    for (auto [code, extended] : {std::pair<uint8_t, bool>{'y', false}, {'Y', false}, {keys::Enter, false},
                                  {0x59, true}}) {  // Shift-F6, scan code 59h: the code of Y
        // Load is enough here because RunProgram goes through start-up itself.
        Load(Manuscript100());
        PressKey(keys::Esc);
        headless::AddKey(code, extended);
        PressExtended(keys::Down);  // never read
        EXPECT_EQ(RunProgram(), 0) << "code " << int(code);
        // The one key left is the Down, which shows that the answer ended the program without
        // another read.
        EXPECT_EQ(headless::PendingKeys(), 1) << "code " << int(code);
        EXPECT_FALSE(headless::DisplayOpen()) << "code " << int(code);
        EXPECT_EQ(RowText(1), Row({})) << "code " << int(code);
        EXPECT_EQ(AttributeAt(1, 1), 0x07) << "code " << int(code);
        EXPECT_TRUE(CursorIsVisible()) << "code " << int(code);
        EXPECT_EQ(headless::ConsoleOutput(), "") << "code " << int(code);
    }
}

TEST_F(CommandLoopTest, QEndsTheProgramAtOnce) {
    // Neither number of titles opens the menu at start-up, so the scripted keys reach the command
    // loop directly.
    for (int titles : {0, 1}) {
        Load(Manuscript100(titles));
        PressExtended(keys::PgDn);
        PressKey('q');
        PressKey('z');  // never read
        EXPECT_EQ(RunProgram(), 0) << titles << " titles";
        EXPECT_EQ(headless::PendingKeys(), 1) << titles << " titles";
        EXPECT_FALSE(headless::DisplayOpen()) << titles << " titles";
        EXPECT_EQ(RowText(25), Row({})) << titles << " titles";
        EXPECT_TRUE(CursorIsVisible()) << titles << " titles";
    }
    // With two titles the menu comes first; Q in the command loop still ends at once.
    Begin(Manuscript100(2));
    // Begin bypasses the start-up menu, which would otherwise be the first to read this Q.
    PressKey('Q');
    PressKey('z');
    CommandLoop();
    EXPECT_EQ(headless::PendingKeys(), 1);
}

TEST_F(CommandLoopTest, StartUpShowsTheFirstPageOrTheMenu) {
    Load(Manuscript100(1));
    RunKeys();
    EXPECT_EQ(RowText(1), Row({{1, "Loop"}, {30, "\x15-Part 1"}, {61, " F1, <M>enu, <I>nfo "}}));
    EXPECT_EQ(RowText(2), Row({{1, "Line 1"}}));
    EXPECT_EQ(RowText(24), Row({{1, "Line 23"}}));
    EXPECT_EQ(RowText(25).substr(0, 14), " L:   23  23% ");
    EXPECT_FALSE(CursorIsVisible());
    EXPECT_EQ(Window.TopLine, 1);
    EXPECT_EQ(Window.ColumnOffset, 0);

    Load(Manuscript100(2));
    RunKeys();
    EXPECT_NE(RowText(1).substr(0, 4), "Loop");  // the section menu, waiting
}

TEST_F(CommandLoopTest, MarginTextIsTheMarginUpToARowsWidth) {
    // 80 and 81 lie on either side of the limit, and 255 is the largest margin the byte can hold.
    // Both 81 and 255 give 80 spaces.
    for (int margin : {0, 3, 80, 81, 255}) {
        encode::ManuscriptContent content = Manuscript100();
        content.leftMargin = static_cast<uint8_t>(margin);
        Load(content);
        RunKeys();
        EXPECT_EQ(Window.MarginText, std::string(std::min(margin, 80), ' ')) << "margin " << margin;
    }
}

TEST_F(CommandLoopTest, AProgramStartedWithoutArgumentsHasNoParameter) {
    encode::ManuscriptContent content = Manuscript100();
    content.schemeNumber = 5;
    Load(content);
    // With a count of 0 there is not even a program name, so a parameter count taken as argc - 1
    // would be negative.
    char* argv[] = {nullptr};
    EXPECT_THROW(RunViewer(0, argv), headless::OutOfKeys);
    EXPECT_TRUE(Display.Parameters.empty());
    EXPECT_EQ(Colours.StatusColour, 0x4F);  // the header's scheme 5
}

TEST_F(CommandLoopTest, ExhaustedMemoryEndsTheProgramWith203) {
    Load(Manuscript100());
    RunKeys();
    std::new_handler handler = std::get_new_handler();
    // Running the program must have installed a handler. The assertion also keeps the call below
    // from going through a null pointer.
    ASSERT_NE(handler, nullptr);
    try {
        // Calling the handler directly avoids using up real memory. It must not return, because
        // operator new would then try the same allocation again.
        handler();
        ADD_FAILURE() << "the handler returned";
    } catch (const headless::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 203);
    }
    // The handler belongs to the whole process, so it is removed to keep it out of later tests.
    std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace quire::test
