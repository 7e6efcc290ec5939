// The terminal backend where terminals differ: escape sequences that the
// terminal description lacks, a terminal that cannot place its cursor, one
// without an alternate screen, bright backgrounds on eight colours, and stale
// LINES and COLUMNS in the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using e2e::ShowsKeyHints;

// Two sections of 60 lines, "First" and "Second": the viewer opens on its menu.
std::vector<uint8_t> TwoSections() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 120; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Two sections";
    content.sectionTitles = {"First", "Second"};
    content.sectionLines = {1, 61};
    return test::BuildAreas(content);
}

// 100 lines in the author's scheme 1: light grey on white bars, which a
// terminal of eight colours cannot show as they are.
std::vector<uint8_t> GreyBars() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 100; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Grey bars";
    content.schemeNumber = 1;
    content.statusColour = 0xF7;
    return test::BuildAreas(content);
}

// Options that run the bound viewer under the terminal type.
e2e::Options UnderTerm(const e2e::BoundViewer& viewer, const std::string& term) {
    e2e::Options options = viewer.Options();
    options.term = term;
    return options;
}

TEST(TerminalEndToEnd, EscapeSequencesTheDescriptionLacksAreNoKeys) {
    // curses hands such a sequence back byte by byte: taken as Esc and letters,
    // Shift-F2 under screen opened the menu and its Q ended the program, and
    // the keypad's minus under tmux-256color came out as Alt-O and M.
    struct Case {
        const char* term;
        const char* sequence;
        const char* key;
    };
    const Case cases[] = {
        {"screen", "\x1b[1;2Q", "Shift-F2"},
        {"screen", "\x1b[1;5A", "Ctrl-Up"},
        {"tmux-256color", "\x1bOz", "an SS3 key no terminal names"},
        {"screen", "\x1b[15;2~", "Shift-F5"},
    };
    e2e::BoundViewer viewer(TwoSections());
    for (const Case& c : cases) {
        e2e::Session quire(UnderTerm(viewer, c.term));
        ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << c.term << "\n" << quire.ScreenText();
        quire.Type('c');
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.term << "\n" << quire.ScreenText();

        quire.Send(c.sequence);
        quire.Press(VTERM_KEY_PAGEDOWN);
        EXPECT_TRUE(quire.WaitForText("   45  38%")) << c.term << " " << c.key << "\n" << quire.ScreenText();
        EXPECT_EQ(quire.RowText(2).substr(0, 8), "Line 23 ") << c.term << " " << c.key;

        // In the search field the sequence neither cancels nor types anything.
        quire.Type('f');
        ASSERT_TRUE(quire.WaitForText("Text to find:")) << c.term << "\n" << quire.ScreenText();
        quire.Send("ab");
        quire.Send(c.sequence);
        quire.Send("c");
        EXPECT_TRUE(quire.WaitForText(" Text to find: abc ")) << c.term << " " << c.key << "\n"
                                                              << quire.ScreenText();
        quire.Press(VTERM_KEY_ESCAPE);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.term << "\n" << quire.ScreenText();
        quire.Type('q');
        EXPECT_EQ(quire.WaitForExit(), 0) << c.term << " " << c.key;
    }
}

TEST(TerminalEndToEnd, AloneEscStillAsksAndEscWithALetterIsStillAlt) {
    // The sequences above begin with Esc and "[" or "O"; an Esc on its own and
    // Alt-C (Esc c) must keep their meaning.
    e2e::BoundViewer viewer(GreyBars());
    e2e::Session quire(UnderTerm(viewer, "screen"));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    int statusBack = quire.Cell(1, 1).back;
    quire.Type('c', VTERM_MOD_ALT);  // Esc c
    EXPECT_TRUE(quire.WaitFor([statusBack](const e2e::Session& s) {
        return s.Cell(1, 1).back != statusBack;
    })) << "Alt-C changes the scheme\n"
        << quire.ScreenText();
    quire.Press(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(quire.WaitForText("Quit? (Y/N) Y")) << quire.ScreenText();
    quire.Type('y');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(TerminalEndToEnd, ATerminalThatCannotPlaceItsCursorIsRefused) {
    e2e::BoundViewer viewer(GreyBars());
    e2e::Session quire(UnderTerm(viewer, "dumb"));
    EXPECT_EQ(quire.WaitForExit(), 1) << quire.ScreenText();
    EXPECT_NE(quire.Output().find("quire: cannot use the terminal type \"dumb\": it cannot place the cursor"),
              std::string::npos)
        << quire.Output();
    EXPECT_EQ(quire.Output().find("Grey bars"), std::string::npos) << "nothing of the manuscript is shown";
}

TEST(TerminalEndToEnd, AnUnknownTerminalTypeIsNamedWithoutItsControlBytes) {
    // TERM is outside input: an escape in it must not reach the terminal raw.
    e2e::BoundViewer viewer(GreyBars());
    const std::string term = "x\x1b]2;owned\x07" + std::string(60, 'y');
    e2e::Session quire(UnderTerm(viewer, term));
    EXPECT_EQ(quire.WaitForExit(), 1) << quire.ScreenText();
    const std::string shown =
        "quire: cannot use the terminal type \"x{#27}]2;owned{#7}" + std::string(29, 'y') + "...\"";
    EXPECT_NE(quire.Output().find(shown), std::string::npos) << quire.Output();
    EXPECT_EQ(quire.Output().find('\x1b'), std::string::npos) << "no escape byte in what the viewer wrote";
}

TEST(TerminalEndToEnd, ATerminalWithoutAlternateScreenIsLeftClearWithTheCursorAtTheTop) {
    // The Linux console and vt100 keep what was drawn: the prompt must not come
    // up in the middle of the last page.
    for (const char* term : {"linux", "vt100"}) {
        e2e::BoundViewer viewer(GreyBars());
        e2e::Session quire(UnderTerm(viewer, term));
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << term << "\n" << quire.ScreenText();
        ASSERT_FALSE(quire.AltScreenEverUsed()) << term;
        quire.Type('q');
        EXPECT_EQ(quire.WaitForExit(), 0) << term;
        for (int row = 1; row <= quire.Rows(); ++row)
            EXPECT_EQ(quire.RowText(row), std::string(80, ' ')) << term << " row " << row;
        EXPECT_EQ(quire.CursorRow(), 1) << term;
        EXPECT_EQ(quire.CursorColumn(), 1) << term;
        EXPECT_TRUE(quire.CursorVisible()) << term;
    }
}

TEST(TerminalEndToEnd, BrightBackgroundsOnEightColoursNeverHideTheirText) {
    // Palette indices as the terminal reports them: 0 black, 4 blue, 7 light
    // grey, 8 dark grey. A bright background shows in its dark form, unless that
    // is the foreground's own colour.
    struct Case {
        const char* term;
        const char* scheme;  // the parameter; empty: the author's scheme 1
        int column, row;
        int fore, back;
        const char* what;
    };
    const Case cases[] = {
        {"screen", "3", 1, 1, 0, 7, "80h, black on dark grey: on light grey"},
        {"screen", "6", 80, 25, 0, 7, "80h at the bottom-right cell"},
        {"screen", "", 1, 1, 7, 0, "F7h, light grey on white: on black"},
        {"screen", "8", 1, 1, 0, 4, "90h, black on light blue: on blue"},
        {"screen", "15", 1, 2, 7, 4, "9Fh, white on light blue: on blue"},
        {"xterm-256color", "3", 1, 1, 0, 8, "80h with sixteen colours stays dark grey"},
    };
    e2e::BoundViewer viewer(GreyBars());
    for (const Case& c : cases) {
        e2e::Options options = UnderTerm(viewer, c.term);
        if (*c.scheme != '\0') options.arguments = {c.scheme};
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.what << "\n" << quire.ScreenText();
        e2e::ScreenCell cell = quire.Cell(c.column, c.row);
        EXPECT_EQ(cell.fore, c.fore) << c.what;
        EXPECT_EQ(cell.back, c.back) << c.what;
    }
}

TEST(TerminalEndToEnd, TheTerminalsOwnSizeWinsOverLinesAndColumnsLeftInTheEnvironment) {
    // Exported LINES and COLUMNS go stale when the window is resized: the
    // viewer drew 30 rows on a terminal of 25, or refused it as 80x20.
    e2e::BoundViewer viewer(GreyBars());
    for (auto [lines, columns] : {std::pair{"30", "100"}, std::pair{"20", "70"}}) {
        const std::string stale = std::string("LINES=") + lines + " COLUMNS=" + columns;
        e2e::Options options = viewer.Options();
        options.environment = {{"LINES", lines}, {"COLUMNS", columns}};
        e2e::Session quire(options);
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints)) << stale << "\n" << quire.ScreenText();
        EXPECT_EQ(quire.RowText(25).substr(0, 13), " L:   23  23%") << stale;
        EXPECT_EQ(quire.RowText(24).substr(0, 8), "Line 23 ") << stale;
        quire.Type('q');
        EXPECT_EQ(quire.WaitForExit(), 0) << stale;
    }
}

}  // namespace
}  // namespace quire
