// What the terminal shows after frame upon frame of changes only (scrolls both
// ways, pages, sideways moves, the menu, a search, a colour change) against a
// whole repaint of the same grid, on terminals of several kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

// Three sections of lines of every length, some wider than the screen, with
// highlights and blank lines between, and a "needle" to find in the second.
std::vector<uint8_t> MixedManuscript() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 150; ++n) {
        std::string line = "Line " + std::to_string(n);
        if (n % 7 == 0) line += " \x06with a highlight\x05 and plain words after it";
        if (n % 5 == 0) line += std::string(n % 90, '.') + " far out to the right, past column eighty";
        if (n % 11 == 0) line = "";
        if (n == 83) line = "  the needle stands here";
        lines.push_back(line);
    }
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Mixed";
    content.sectionTitles = {"First part", "Second part", "Third part"};
    content.sectionLines = {1, 60, 120};
    return test::BuildAreas(content);
}

// Every cell of the screen and the cursor, as the terminal shows them.
struct Snapshot {
    std::vector<e2e::ScreenCell> cells;
    bool cursorVisible = false;
    int cursorColumn = 0, cursorRow = 0;
};

// Takes the screen as it stands.
Snapshot Take(const e2e::Session& s) {
    Snapshot snapshot;
    for (int row = 1; row <= s.Rows(); ++row)
        for (int column = 1; column <= s.Columns(); ++column) snapshot.cells.push_back(s.Cell(column, row));
    snapshot.cursorVisible = s.CursorVisible();
    if (snapshot.cursorVisible) {
        snapshot.cursorColumn = s.CursorColumn();
        snapshot.cursorRow = s.CursorRow();
    }
    return snapshot;
}

// The cells where two snapshots differ, as "column,row" for a failure message.
std::string Differences(const Snapshot& a, const Snapshot& b, int columns) {
    std::string where;
    for (size_t i = 0; i < a.cells.size() && i < b.cells.size(); ++i) {
        const e2e::ScreenCell &x = a.cells[i], &y = b.cells[i];
        if (x.glyph != y.glyph || x.fore != y.fore || x.back != y.back || x.bold != y.bold ||
            x.underline != y.underline || x.reverse != y.reverse)
            where += " " + std::to_string(i % columns + 1) + "," + std::to_string(i / columns + 1);
    }
    if (a.cursorVisible != b.cursorVisible || a.cursorColumn != b.cursorColumn || a.cursorRow != b.cursorRow)
        where += " cursor";
    return where;
}

// The long mix of keys, as a reader might press them, each run of one key
// given time to be drawn, so that the frames meet the terminal in the states
// a reader's pauses leave (scroll regions set, cursors parked); the menu and
// the search must have opened before they are answered.
void PressTheMix(e2e::Session& quire) {
    const auto press = [&quire](VTermKey key, int times) {
        for (int n = 0; n < times; ++n) quire.Press(key);
        quire.WaitFor([](const e2e::Session&) { return true; });
    };
    const auto type = [&quire](const std::string& text) {
        for (char c : text) quire.Type(static_cast<char32_t>(c));
    };
    press(VTERM_KEY_DOWN, 6);
    press(VTERM_KEY_UP, 3);
    press(VTERM_KEY_PAGEDOWN, 1);
    press(VTERM_KEY_DOWN, 2);
    press(VTERM_KEY_RIGHT, 4);
    press(VTERM_KEY_DOWN, 1);
    press(VTERM_KEY_LEFT, 2);
    press(VTERM_KEY_PAGEUP, 1);
    press(VTERM_KEY_UP, 2);
    type("m");  // the section menu, then the second section
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    press(VTERM_KEY_DOWN, 1);
    press(VTERM_KEY_ENTER, 1);
    press(VTERM_KEY_DOWN, 3);
    type("f");
    type("needle");
    press(VTERM_KEY_ENTER, 2);  // the text, then a global search
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) {
        return s.Contains("needle stands here") && e2e::ShowsKeyHints(s);
    })) << quire.ScreenText();
    press(VTERM_KEY_UP, 2);
    press(VTERM_KEY_DOWN, 1);
    quire.Send(
        "\x1b"
        "c");  // Alt-C: the next colour scheme
    press(VTERM_KEY_DOWN, 2);
    press(VTERM_KEY_UP, 1);
    press(VTERM_KEY_PAGEDOWN, 1);
    press(VTERM_KEY_DOWN, 4);
    press(VTERM_KEY_UP, 5);
}

// A Down moves the rows on the terminal: the frame carries the one row that
// comes in and the bar's new line number, no other row of text, at the grid's
// width and on a wider terminal, whose scrolls take the terminal's own look.
TEST(RenderEndToEnd, ADownSendsOnlyTheRowThatComesInAndTheChangedNumber) {
    e2e::BoundViewer viewer(MixedManuscript());
    for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{50, 132}}) {
        e2e::Options options = viewer.Options();
        options.rows = rows;
        options.columns = columns;
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
        quire.Press(VTERM_KEY_ENTER);
        ASSERT_TRUE(quire.WaitFor(e2e::ShowsKeyHints)) << quire.ScreenText();
        const int last = rows - 2;  // the number of the last line shown
        for (int step = 1; step <= 3; ++step) {
            const size_t before = quire.Output().size();
            quire.Press(VTERM_KEY_DOWN);
            const std::string comes = "Line " + std::to_string(last + step);
            ASSERT_TRUE(quire.WaitFor([&](const e2e::Session& s) {
                return s.RowText(rows - 1).rfind(comes, 0) == 0;
            })) << quire.ScreenText();
            const std::string frame = quire.Output().substr(before);
            EXPECT_EQ(frame.find("Line "), frame.rfind("Line ")) << columns << " columns: " << frame;
            EXPECT_LT(frame.size(), 120u) << columns << " columns, step " << step;
            EXPECT_EQ(quire.RowText(2).rfind("Line " + std::to_string(1 + step), 0), 0u)
                << quire.ScreenText();
        }
    }
}

// Keys that come in one piece, as a paste does, are drawn as one frame: twenty
// Downs and twenty Ups leave the screen as it was and send nothing, so the
// Down after them sends its one frame alone.
TEST(RenderEndToEnd, KeysThatComeTogetherAreDrawnAsOneFrame) {
    e2e::BoundViewer viewer(MixedManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitFor(e2e::ShowsKeyHints)) << quire.ScreenText();
    std::string downsAndUps;
    for (int n = 0; n < 20; ++n) downsAndUps += "\x1b[B";
    for (int n = 0; n < 20; ++n) downsAndUps += "\x1b[A";
    const size_t before = quire.Output().size();
    quire.Send(downsAndUps);
    quire.Press(VTERM_KEY_DOWN);
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(24).rfind("Line 24", 0) == 0; }))
        << quire.ScreenText();
    EXPECT_LT(quire.Output().size() - before, 120u) << quire.Output().substr(before);
    EXPECT_EQ(quire.RowText(2).rfind("Line 2", 0), 0u) << quire.ScreenText();
}

// A terminal description, and whether NO_COLOR is set.
struct TerminalKind {
    std::string term;
    bool noColour;
};

// Names the terminal in failure messages.
void PrintTo(const TerminalKind& kind, std::ostream* out) {
    *out << kind.term << (kind.noColour ? " NO_COLOR" : "");
}

class RenderEndToEnd : public testing::TestWithParam<TerminalKind> {};

TEST_P(RenderEndToEnd, AfterALongMixOfKeysTheScreenEqualsAWholeRepaint) {
    const TerminalKind& terminal = GetParam();
    e2e::BoundViewer viewer(MixedManuscript());
    e2e::Options options = viewer.Options();
    options.term = terminal.term;
    options.noColour = terminal.noColour;
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitFor(e2e::ShowsKeyHints)) << quire.ScreenText();

    PressTheMix(quire);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(25).rfind(" L:  116 ", 0) == 0; }))
        << "the mix should end with line 116 the last shown\n"
        << quire.ScreenText();
    const Snapshot changed = Take(quire);
    const std::string changedText = quire.ScreenText();

    // Too small, then the old size again: everything is drawn afresh.
    const size_t before = quire.Output().size();
    quire.Resize(20, 60);
    ASSERT_TRUE(quire.WaitFor([before](const e2e::Session& s) { return s.Output().size() > before; }));
    quire.Resize(25, 80);
    ASSERT_TRUE(quire.WaitFor([&changedText](const e2e::Session& s) {
        return s.ScreenText() == changedText;
    })) << "after the frames\n"
        << changedText << "drawn afresh\n"
        << quire.ScreenText();
    EXPECT_EQ(Differences(changed, Take(quire), 80), "");

    quire.Type('q');
    quire.Type('y');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RenderEndToEnd,
    testing::Values(TerminalKind{"xterm-256color", false},  // 16 colours, bce, scroll regions
                    TerminalKind{"xterm", false},           // 8 colours: bright as bold
                    TerminalKind{"xterm-256color", true},   // monochrome attributes
                    TerminalKind{"linux", false},           // no alternate screen
                    TerminalKind{"vt100", false}),          // no colours, padding, no line insertion
    [](const testing::TestParamInfo<TerminalKind>& kind) {
        std::string name = kind.param.term + (kind.param.noColour ? "_no_colour" : "");
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace quire
