// Program lines and the X command: the markup read into name, tail and
// options, which lines count, the choice's keys and wrap on the screen, and
// the run with its texts, its return prompt and the screen drawn afresh.
#include "launcher/program_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/executor.h"
#include "manuscript/decode.h"
#include "platform/headless/headless.h"
#include "screen/video.h"
#include "tests/launcher/launcher_fixture.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

TEST(ParseProgramLine, NameTailAndOptions) {
    struct Case {
        const char* line;
        const char* name;
        const char* written;
        const char* tail;
        bool noPause, noSwap;
    };
    const std::vector<Case> cases = {
        {"[X:EDIT NOTES.TXT]", "EDIT", "EDIT", "NOTES.TXT", false, false},
        {"[X -p -S:menu]", "MENU", "menu", "", true, true},
        {"[X-s -P:prog a b]", "PROG", "prog", "a b", true, true},
        {"[X -P -S -Q:prog]", "PROG", "prog", "", true, true},
        {"[X -Q -x -P:prog]", "PROG", "prog", "", false, false},  // only two option places
        {"[X -S:prog]", "PROG", "prog", "", false, true},
        {"[X:prog   ]", "PROG", "prog", "", false, false},
        {"[X:prog  a  b ]rest", "PROG", "prog", "a  b ", false, false},
        {"[X: prog]", "", "", "prog", false, false},
        {"[X:Run.sh x]", "RUN.SH", "Run.sh", "x", false, false},
        {"[X:]]", "]", "]", "", false, false},     // the first character of a command is never the bracket
        {"[X -P prog]", "", "", "", true, false},  // no ":": no command
        {"[X -P:prog", "", "", "", true, false},   // no "]": no command
        {"[X:]", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        ProgramLines.NoPauseOption = !c.noPause;
        ProgramLines.NoSwapOption = !c.noSwap;
        const ProgramCommand command = ParseProgramLine(c.line);
        EXPECT_EQ(command.ProgramName, c.name) << c.line;
        EXPECT_EQ(command.WrittenName, c.written) << c.line;
        EXPECT_EQ(command.CommandTail, c.tail) << c.line;
        EXPECT_EQ(ProgramLines.NoPauseOption, c.noPause) << c.line;
        EXPECT_EQ(ProgramLines.NoSwapOption, c.noSwap) << c.line;
    }
}

class ProgramLinesTest : public LauncherTest {
  protected:
    // The lines, drawn with both bars on a display of rows rows.
    void Show(const std::vector<std::string>& lines, int rows = 25, bool colour = true) {
        ShowContent(TextManuscript(lines), rows, colour);
    }
    void ShowContent(const encode::ManuscriptContent& content, int rows = 25, bool colour = true) {
        Load(content, rows, colour);
        ShowStatusBar();
        RedrawPage();
    }

    // Runs X on the scripted keys until they are used up.
    void PressXUntilKeysRunOut() { EXPECT_THROW(SelectProgram(), headless::OutOfKeys); }

    // The text rows whose first and last cells have the attribute.
    std::vector<int> RowsIn(uint8_t attribute) {
        std::vector<int> rows;
        for (int row = 2; row < Video.ScreenRows; ++row)
            if (AttributeAt(1, row) == attribute && AttributeAt(80, row) == attribute) rows.push_back(row);
        return rows;
    }
};

TEST_F(ProgramLinesTest, WhichLinesAreProgramLines) {
    encode::ManuscriptContent content = TextManuscript({
        "[X:prog]",
        "\x06[X:prog]",  // a colour code first
        "[x:prog]",
        "[X prog]",
        "[X:prog",
        " [X:prog]",
        "image",
    });
    content.lines[6] = encode::EncodeScreenImageLine(
        ScreenImageForm::Esc,
        std::vector<encode::ImageRun>{
            {0x07, '[', 1}, {0x07, 'X', 1}, {0x07, ':', 1}, {0x07, 'p', 1}, {0x07, ']', 1}});
    Load(content);
    const std::vector<bool> expected = {true, false, false, false, false, false, false, false};
    for (int line = 1; line <= 8; ++line)
        EXPECT_EQ(IsProgramLine(line), expected[line - 1])
            << "line " << line << " [" << PlainLine(line, true).view() << "]";
}

TEST_F(ProgramLinesTest, NoProgramLineOnTheScreenDoesNothing) {
    std::vector<std::string> lines = NumberedLines(40);
    lines[30] = "[X:prog]";  // below the window
    Show(lines);
    const std::string bottom = RowText(25);
    SelectProgram();
    EXPECT_EQ(headless::ConsoleOutput(), "");
    EXPECT_EQ(RowText(25), bottom);
    EXPECT_EQ(RowText(2), Row({{1, "Line 1"}}));
}

TEST_F(ProgramLinesTest, TheChoiceMovesAndWrapsOnRowsTwoToTheLast) {
    for (int rows : {25, 50}) {
        std::vector<std::string> lines = NumberedLines(60);
        const int lastLine = rows - 2;  // the line on row ScreenRows - 1
        lines[0] = "[X:first] on row two";
        lines[9] = "[X:middle]";
        lines[lastLine - 1] = "[X:last]";
        for (bool colour : {true, false}) {
            const std::string where = "rows " + std::to_string(rows) + (colour ? " colour" : " monochrome");
            const uint8_t bar = colour ? MakeAttribute(0, 3) : MakeAttribute(0, 7);
            struct Step {
                uint8_t scan;  // 0: no key, the state after X
                int row;
            };
            const std::vector<Step> steps = {{0, 2},
                                             {keys::Down, 11},
                                             {keys::Right, rows - 1},
                                             {keys::Down, 2},       // wraps to the first
                                             {keys::Up, rows - 1},  // wraps to the last
                                             {keys::Left, 11},
                                             {keys::PgDn, 11}};  // other extended keys do nothing
            for (size_t n = 0; n < steps.size(); ++n) {
                Show(lines, rows, colour);
                const std::string shown = RowText(steps[n].row);
                for (size_t k = 1; k <= n; ++k) PressExtended(steps[k].scan);
                PressKey('Q');  // no meaning here
                PressXUntilKeysRunOut();
                EXPECT_EQ(RowsIn(bar), std::vector<int>{steps[n].row}) << where << ", step " << n;
                EXPECT_EQ(RowText(rows),
                          " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ")
                    << where;
                EXPECT_EQ(AttributeAt(1, rows), colour ? MakeAttribute(14, 4) : MakeAttribute(0, 7)) << where;
                EXPECT_EQ(RowText(steps[n].row), shown) << where << ": the row keeps its characters";
            }
            // Esc leaves without running anything and draws the page afresh.
            Show(lines, rows, colour);
            const std::string bottom = RowText(rows);
            PressExtended(keys::Down);
            PressKey(keys::Esc);
            SelectProgram();
            EXPECT_EQ(headless::ConsoleOutput(), "") << where;
            EXPECT_EQ(RowsIn(bar), std::vector<int>{}) << where;
            EXPECT_EQ(RowText(rows), bottom) << where;
        }
    }
}

TEST_F(ProgramLinesTest, TheChoiceIsDrawnAgainWhenTheTerminalChangesItsSize) {
    std::vector<std::string> lines = NumberedLines(60);
    lines[0] = "[X:first]";
    lines[9] = "[X:middle]";
    lines[39] = "[X:far]";
    struct Case {
        int before, downs, after;
        int row;  // the highlight's row after the resize; 0: the choice ended
    };
    const std::vector<Case> cases = {
        {25, 1, 25, 11},  // same size: the highlight stays on its line
        {25, 1, 50, 11},  // larger: still on its line, line 40 now on the screen too
        {50, 2, 25, 2},   // line 40 has left the window: the first program line
        {50, 1, 24, 11},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.before) + " to " + std::to_string(c.after) + " rows";
        Show(lines, c.before);
        for (int n = 0; n < c.downs; ++n) PressExtended(keys::Down);
        headless::AddResize(c.after);
        PressXUntilKeysRunOut();
        EXPECT_EQ(Video.ScreenRows, c.after) << what;
        EXPECT_EQ(RowsIn(MakeAttribute(0, 3)), std::vector<int>{c.row}) << what;
        EXPECT_EQ(AttributeAt(1, c.after), MakeAttribute(14, 4))
            << what << ": the prompt on the new bottom row";
        EXPECT_EQ(RowText(c.after - 1).substr(0, 7), "Line " + std::to_string(c.after - 2)) << what;
    }
    // Shrunk until no program line is left on the screen: the choice ends
    // without running anything, the page drawn at the new size.
    std::vector<std::string> low = NumberedLines(60);
    low[39] = "[X:far]";
    low[44] = "[X:farther]";
    Show(low, 25);
    const std::string bottom = RowText(25);
    Show(low, 50);
    headless::AddResize(25);
    SelectProgram();
    EXPECT_EQ(headless::ConsoleOutput(), "");
    EXPECT_EQ(RowText(25), bottom);
    EXPECT_EQ(RowsIn(MakeAttribute(0, 3)), std::vector<int>{});
}

TEST_F(ProgramLinesTest, EnterOrXRunsTheHighlightedLine) {
    PutRecorder("first");
    PutRecorder("second");
    for (uint8_t key : {uint8_t{keys::Enter}, uint8_t{'x'}}) {
        std::filesystem::remove(directory_ / "second.ran");
        Show({"[X:first]", "[X -p:second a \"b c\"]"});
        PressExtended(keys::Down);
        PressKey(key);
        SelectProgram();
        EXPECT_EQ(Recorded("first"), "(did not run)") << key;
        EXPECT_EQ(Recorded("second"), "a\nb c\n") << key;
    }
}

TEST_F(ProgramLinesTest, OneProgramLineRunsAtOnceAndTheScreenComesBack) {
    PutRecorder("show");
    std::vector<std::string> lines = NumberedLines(30);
    lines[4] = "[X:SHOW one two]  shown text";
    Show(lines);
    const std::string title = RowText(1), bottom = RowText(25);
    PressKey('k');  // the key after the child
    SelectProgram();
    EXPECT_EQ(Recorded("show"), "one\ntwo\n");
    EXPECT_EQ(headless::ConsoleOutput(), "Executing SHOW\n");
    EXPECT_EQ(headless::PausePrompts(), "Press any key to return to text viewer\n");
    EXPECT_EQ(headless::PendingKeys(), 0);
    EXPECT_TRUE(headless::DisplayOpen());
    EXPECT_EQ(RowText(1), title);
    EXPECT_EQ(RowText(25), bottom);
    EXPECT_EQ(RowText(6), Row({{1, "  shown text"}}));
    EXPECT_EQ(Executor.ExecResult, exec::Started);
}

TEST_F(ProgramLinesTest, NoPauseOptionReturnsWithoutTheKey) {
    PutRecorder("quick");
    Show({"[X -P:quick]"});
    SelectProgram();
    EXPECT_EQ(Recorded("quick"), "\n");
    EXPECT_EQ(headless::PausePrompts(), "");
    EXPECT_TRUE(headless::DisplayOpen());
}

TEST_F(ProgramLinesTest, TheViewerTakesTheSizeTheTerminalHasAfterTheChild) {
    PutRecorder("resize");
    std::vector<std::string> lines = NumberedLines(80);
    lines[0] = "[X:resize]";
    for (auto [before, after] : {std::pair{25, 50}, std::pair{50, 25}}) {
        Show(lines, after);
        const std::string bottom = RowText(after);
        Show(lines, before);
        headless::AddResize(after);  // the terminal changed while the child had it
        PressKey('k');
        SelectProgram();
        EXPECT_EQ(Video.ScreenRows, after) << before << " to " << after;
        EXPECT_EQ(RowText(after), bottom) << before << " to " << after;
        EXPECT_EQ(RowText(after - 1), Row({{1, "Line " + std::to_string(after - 2)}}))
            << before << " to " << after;
    }
}

TEST_F(ProgramLinesTest, FailuresAreToldOnRowTenAndWaitForAKey) {
    PutFile("bin/plain", "#!/bin/sh\n", 0644);
    struct Case {
        const char* line;
        std::string row10;
    };
    const std::vector<Case> cases = {
        {"[X:edit notes]", "EDIT not found.  Press any key."},
        {"[X: prog]", " not found.  Press any key."},
        {"[X -P:plain]", "Cannot execute PLAIN   Press any key."},
    };
    for (const Case& c : cases) {
        Show({c.line, "Line 2"});
        headless::AddResize(30);  // no key: the text stays, at the new size
        PressXUntilKeysRunOut();  // waiting for the key under the text
        const int column = CentredColumn(1, 80, static_cast<int>(c.row10.size()));
        EXPECT_EQ(RowText(10), Row({{column, c.row10}})) << c.line;
        EXPECT_EQ(AttributeAt(column, 10), MakeAttribute(14, 0)) << c.line;
        EXPECT_EQ(RowText(3), std::string(80, ' ')) << c.line;
        EXPECT_EQ(Video.ScreenRows, 30) << c.line;
        EXPECT_EQ(RowText(30), std::string(80, ' ')) << c.line;
        EXPECT_EQ(AttributeAt(1, 30), MakeAttribute(7, 0)) << c.line;
        EXPECT_EQ(headless::PausePrompts(), "") << c.line;

        PressKey('k');
        PressKey('!');  // left for the command loop
        SelectProgram();
        EXPECT_EQ(headless::PendingKeys(), 1) << c.line;
        EXPECT_TRUE(headless::DisplayOpen()) << c.line;
        EXPECT_EQ(RowText(3), Row({{1, "Line 2"}})) << c.line << ": the page is back";
    }
}

}  // namespace
}  // namespace quire::test
