// The real viewer follows its terminal's size: grown and shrunk while reading,
// in the section menu, in a prompt, in the Info box and on the help screen, and
// made too small and large enough again. After each resize the screen equals
// that of a viewer started at the new size and brought to the same state.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

// Keys that bring a viewer from its first screen to a state.
using Steps = std::function<void(e2e::Session&)>;

// A manuscript of `titles` sections of 40 numbered lines each, with a heading
// and two Info lines; its section menu opens at start.
std::vector<uint8_t> Sections(int titles) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 40 * titles; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Resizing";
    content.menuHeadings = {"Sections"};
    content.infoLines = {"About this manuscript", "It follows the terminal"};
    for (int s = 1; s <= titles; ++s) {
        content.sectionTitles.push_back("Part " + std::to_string(s));
        content.sectionLines.push_back(static_cast<uint16_t>(40 * (s - 1) + 1));
    }
    return test::BuildAreas(content);
}

// True once the viewer shows its first screen, the section menu.
bool ShowsMenu(const e2e::Session& s) { return s.Contains("Select with arrow keys"); }

// The viewer on a terminal of rows x columns, at its first screen.
std::unique_ptr<e2e::Session> StartAt(const e2e::BoundViewer& viewer, int rows, int columns) {
    e2e::Options options = viewer.Options();
    options.rows = rows;
    options.columns = columns;
    auto session = std::make_unique<e2e::Session>(options);
    EXPECT_TRUE(session->WaitFor(ShowsMenu)) << session->ScreenText();
    return session;
}

// Resizes the terminal and waits until the viewer has drawn ready.
void ResizeTo(e2e::Session& quire, int rows, int columns,
              const std::function<bool(const e2e::Session&)>& ready) {
    quire.Resize(rows, columns);
    ASSERT_TRUE(quire.WaitFor(ready)) << "after the resize to " << columns << "x" << rows << "\n"
                                      << quire.ScreenText();
}

// Fails unless the viewer started at the shown screen's size and taken through
// the steps shows the same screen.
void ExpectSameAsFresh(const e2e::BoundViewer& viewer, const e2e::Session& shown, const Steps& steps) {
    std::unique_ptr<e2e::Session> fresh = StartAt(viewer, shown.Rows(), shown.Columns());
    steps(*fresh);
    EXPECT_TRUE(fresh->WaitFor([&](const e2e::Session& s) {
        return e2e::ScreenDifference(s, shown).empty();
    })) << e2e::ScreenDifference(*fresh, shown)
        << "shown:\n"
        << shown.ScreenText();
}

// A bound viewer of three sections with a HELP.DOC of 60 lines beside it.
class ResizeEndToEnd : public ::testing::Test {
  protected:
    ResizeEndToEnd() : viewer_(Sections(3)) {
        std::ofstream help(viewer_.directory / "HELP.DOC", std::ios::binary);
        for (int n = 1; n <= 60; ++n) help << "Key " << n << ": what it does\r\n";
    }

    // This viewer on a terminal of rows x columns, at its first screen.
    std::unique_ptr<e2e::Session> Start(int rows, int columns) { return StartAt(viewer_, rows, columns); }
    // Fails unless this viewer, started afresh and taken through the steps, shows the screen shown.
    void ExpectSameAsFresh(const e2e::Session& shown, const Steps& steps) {
        quire::ExpectSameAsFresh(viewer_, shown, steps);
    }

    e2e::BoundViewer viewer_;
};

// The bottom row of a terminal shows the key hints.
bool HintsOnRow(const e2e::Session& s, int row) { return s.RowText(row).starts_with(" L:"); }

TEST_F(ResizeEndToEnd, ReadingGrowsAndShrinksWithTheTopLineKept) {
    const Steps reading = [](e2e::Session& s) {
        s.Type('c');
        for (int i = 0; i < 5; ++i) s.Press(VTERM_KEY_DOWN);
    };
    std::unique_ptr<e2e::Session> quire = Start(25, 80);
    reading(*quire);
    ASSERT_TRUE(quire->WaitFor([](const e2e::Session& s) { return s.RowText(2).starts_with("Line 6 "); }))
        << quire->ScreenText();
    ResizeTo(*quire, 40, 100, [](const e2e::Session& s) { return HintsOnRow(s, 40); });
    EXPECT_EQ(quire->RowText(39).substr(0, 8), "Line 43 ");
    ExpectSameAsFresh(*quire, reading);
    ResizeTo(*quire, 24, 80, [](const e2e::Session& s) { return HintsOnRow(s, 24); });
    ExpectSameAsFresh(*quire, reading);
    quire->Type('q');
    EXPECT_EQ(quire->WaitForExit(), 0);
}

TEST_F(ResizeEndToEnd, PromptFieldAndCursorMoveToTheNewLastRow) {
    const Steps prompt = [](e2e::Session& s) {
        s.Type('c');
        s.Type('f');
        s.Type('a');
        s.Type('b');
        s.Press(VTERM_KEY_LEFT);
    };
    std::unique_ptr<e2e::Session> quire = Start(25, 80);
    prompt(*quire);
    ASSERT_TRUE(quire->WaitForText("Text to find")) << quire->ScreenText();
    ResizeTo(*quire, 30, 90,
             [](const e2e::Session& s) { return s.RowText(30).starts_with(" Text to find: ab"); });
    EXPECT_EQ(quire->CursorRow(), 30);
    ExpectSameAsFresh(*quire, prompt);
    // The field goes on where it was: the next letter goes before the b.
    quire->Type('x');
    ASSERT_TRUE(quire->WaitForText("Text to find: axb")) << quire->ScreenText();
}

TEST_F(ResizeEndToEnd, InfoBoxGivesBackThePageAtTheNewSize) {
    const Steps page = [](e2e::Session& s) { s.Type('c'); };
    const Steps box = [&](e2e::Session& s) {
        page(s);
        s.Type('i');
    };
    std::unique_ptr<e2e::Session> quire = Start(25, 80);
    box(*quire);
    ASSERT_TRUE(quire->WaitForText("About this manuscript")) << quire->ScreenText();
    ResizeTo(*quire, 50, 80, [](const e2e::Session& s) { return HintsOnRow(s, 50); });
    ExpectSameAsFresh(*quire, box);
    quire->Type('x');
    ASSERT_TRUE(quire->WaitFor([](const e2e::Session& s) { return !s.Contains("About this manuscript"); }))
        << quire->ScreenText();
    ExpectSameAsFresh(*quire, page);
}

TEST_F(ResizeEndToEnd, HelpScreenShowsTheLinesOfTheNewSize) {
    const Steps help = [](e2e::Session& s) {
        s.Type('c');
        s.Type('h');
    };
    std::unique_ptr<e2e::Session> quire = Start(25, 80);
    help(*quire);
    ASSERT_TRUE(quire->WaitForText("Press any key")) << quire->ScreenText();
    ResizeTo(*quire, 50, 80,
             [](const e2e::Session& s) { return s.RowText(50).find("Press any key") != std::string::npos; });
    EXPECT_TRUE(quire->Contains("Key 46:")) << quire->ScreenText();
    ExpectSameAsFresh(*quire, help);
    ResizeTo(*quire, 24, 80,
             [](const e2e::Session& s) { return s.RowText(24).find("Press any key") != std::string::npos; });
    EXPECT_FALSE(quire->Contains("Key 21:")) << quire->ScreenText();
    ExpectSameAsFresh(*quire, help);
}

TEST_F(ResizeEndToEnd, BelowTheSmallestSizeOneLineSaysSoAndNoKeyIsLost) {
    std::unique_ptr<e2e::Session> quire = Start(25, 80);
    quire->Type('c');
    quire->Press(VTERM_KEY_DOWN);
    ASSERT_TRUE(quire->WaitFor([](const e2e::Session& s) { return s.RowText(2).starts_with("Line 2 "); }))
        << quire->ScreenText();
    ResizeTo(*quire, 20, 60, [](const e2e::Session& s) { return s.Contains("80x24"); });
    // Keys typed meanwhile wait for the terminal to be large enough; Alt-C
    // (Esc and c) stays one key: twice, scheme 0 to 2, the bars turn red.
    quire->Press(VTERM_KEY_DOWN);
    quire->Press(VTERM_KEY_DOWN);
    quire->Type('c', VTERM_MOD_ALT);
    quire->Type('c', VTERM_MOD_ALT);
    ResizeTo(*quire, 30, 80,
             [](const e2e::Session& s) { return HintsOnRow(s, 30) && s.Cell(1, 30).back == e2e::Ansi(4); });
    ExpectSameAsFresh(*quire, [](e2e::Session& s) {
        s.Type('c');
        for (int i = 0; i < 3; ++i) s.Press(VTERM_KEY_DOWN);
        s.Type('c', VTERM_MOD_ALT);
        s.Type('c', VTERM_MOD_ALT);
    });
}

TEST(ResizeMenuEndToEnd, TheMenuIsLaidOutAfreshAndKeepsItsLastTitlesOffTheHintRow) {
    e2e::BoundViewer viewer(Sections(56));
    const Steps down = [](e2e::Session& s) { s.Press(VTERM_KEY_DOWN); };
    std::unique_ptr<e2e::Session> quire = StartAt(viewer, 25, 80);
    down(*quire);
    for (int rows : {24, 50}) {
        ResizeTo(*quire, rows, 80, [rows](const e2e::Session& s) {
            return s.RowText(rows).find("Select with arrow keys") != std::string::npos;
        });
        ExpectSameAsFresh(viewer, *quire, down);
    }
    // On 24 rows the first column's last title, Part 19, stands above the hint.
    quire->Resize(24, 80);
    ASSERT_TRUE(quire->WaitFor([](const e2e::Session& s) {
        return s.RowText(23).find("Part 19") != std::string::npos;
    })) << quire->ScreenText();
}

}  // namespace
}  // namespace quire
