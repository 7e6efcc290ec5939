// Finding one's way in the real viewer: the section menu that opens by itself
// and jumps to a section, a search that finds and marks a text on the last line
// of a large manuscript, and the help screen that gives the page back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using e2e::Ansi;
using e2e::Padded;
using e2e::ShowsKeyHints;

// The glyphs of count columns from column first, for a row of plain ASCII text.
std::string Columns(const e2e::Session& s, int row, int first, int count) {
    std::string text;
    // Cell takes the column before the row, the reverse of this helper's parameters:
    // Columns(quire, 10, 56, 10) reads row 10 from column 56 to 65.
    for (int column = first; column < first + count; ++column) text += e2e::Utf8(s.Cell(column, row).glyph);
    return text;
}

// Writes a HELP.DOC beside the bound viewer, where it runs.
void PutHelpFile(const e2e::BoundViewer& viewer, const std::string& help) {
    // The stream is a temporary that closes at the end of the statement, so the help is written
    // out before a Session starts the viewer. Binary mode leaves the CR and LF of the string as
    // they stand.
    std::ofstream(viewer.directory / "HELP.DOC", std::ios::binary) << help;
}

// Twenty sections of 30 lines, titled "Section 01" to "Section 20".
std::vector<uint8_t> TwentySections() {
    std::vector<std::string> lines;
    for (int s = 1; s <= 20; ++s) {
        for (int n = 1; n <= 30; ++n)
            lines.push_back("Section " + std::to_string(s) + " line " + std::to_string(n));
    }
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Sections";
    for (int s = 1; s <= 20; ++s) {
        // The zero makes the first nine titles as long as the rest, ten characters, the width the
        // menu test reads.
        content.sectionTitles.push_back((s < 10 ? "Section 0" : "Section ") + std::to_string(s));
        // Line numbers count from 1: section 1 starts at 1, section 13 at 30 * 12 + 1 = 361 and
        // section 20 at 571. The 30 must match the lines per section pushed above.
        content.sectionLines.push_back(static_cast<uint16_t>(30 * (s - 1) + 1));
    }
    return test::BuildAreas(content);
}

TEST(NavigationEndToEnd, TwentyTitlesOpenOnTwoColumnsAndEnterShowsTheSection) {
    e2e::BoundViewer viewer(TwentySections());
    PutHelpFile(viewer, "Key: help\r\n");
    e2e::Session quire(viewer.Options());
    // Two columns of ten titles 10 wide: base 9, columns 16 and 56.
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    EXPECT_EQ(Columns(quire, 10, 16, 10), "Section 01");
    // The titles run down the first column before the second: rows 10 to 19 hold 1 to 10 on the
    // left and 11 to 20 on the right.
    EXPECT_EQ(Columns(quire, 10, 56, 10), "Section 11");
    EXPECT_EQ(Columns(quire, 19, 56, 10), "Section 20");
    EXPECT_EQ(quire.Cell(16, 10).back, Ansi(15)) << "the bar of menu scheme 10 on title 1";
    EXPECT_EQ(quire.Cell(56, 10).back, Ansi(9));

    quire.Press(VTERM_KEY_DOWN);
    quire.Press(VTERM_KEY_DOWN);
    quire.Press(VTERM_KEY_RIGHT);  // title 3 to title 13
    // Title 13 is the third of the right column, so its bar lies on row 10 + 2 = 12. The wait
    // looks at the background because the title itself was on the screen before the keys were
    // pressed.
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.Cell(56, 12).back == Ansi(15); }))
        << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    // Row 1 is the title row, so the section's first line, 361 of the manuscript, stands on row 2.
    EXPECT_EQ(quire.RowText(2), Padded("Section 13 line 1"));
    EXPECT_NE(quire.RowText(1).find("Section 13"), std::string::npos) << "the title row names the section";

    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(NavigationEndToEnd, FindMarksATextOnTheLastLineOfALargeManuscript) {
    std::vector<std::string> lines;
    for (int n = 1; n < 5000; ++n) lines.push_back("Line " + std::to_string(n) + " of the haystack");
    lines.push_back("The very last line holds the Needle itself");
    e2e::BoundViewer viewer(test::BuildAreas(test::TextManuscript(lines)));
    PutHelpFile(viewer, "Key: help\r\n");
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();

    quire.Type('f');
    ASSERT_TRUE(quire.WaitForText("Text to find:")) << quire.ScreenText();
    // Typed in lower case against "Needle" in the text: the hit below depends on a search that
    // ignores case.
    for (char c : std::string("needle")) quire.Type(static_cast<char32_t>(c));
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitForText("<G>lobal or <L>ocal search? G")) << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    // The hit is the window's eleventh line: TopLine 4990, row 12.
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) {
        return s.RowText(12).find("Needle") != std::string::npos;
    })) << quire.ScreenText();
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2), Padded("Line 4990 of the haystack"));
    EXPECT_EQ(quire.RowText(12), Padded("The very last line holds the Needle itself"));
    // Columns count from 1, and 29 characters come before the N.
    const int first = 30;  // "Needle" stands at columns 30 to 35
    for (int column = first; column < first + 6; ++column) {
        EXPECT_EQ(quire.Cell(column, 12).back, Ansi(3)) << "column " << column << " in FoundColour";
        EXPECT_EQ(quire.Cell(column, 12).fore, Ansi(0)) << "column " << column;
    }
    // The cells on both sides, 29 and 36, are spaces in the text; they must stay unmarked, so that
    // the mark covers the word and no more.
    EXPECT_NE(quire.Cell(first - 1, 12).back, Ansi(3));
    EXPECT_NE(quire.Cell(first + 6, 12).back, Ansi(3));

    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(NavigationEndToEnd, F1ShowsTheHelpAndAnyKeyGivesThePageBack) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 40; ++n) lines.push_back("Page line " + std::to_string(n));
    e2e::BoundViewer viewer(test::BuildAreas(test::TextManuscript(lines)));
    PutHelpFile(viewer, "PgDn       : next page\r\nQ          : quit\r\n");
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_NE(quire.RowText(1).find("<H>elp"), std::string::npos);

    quire.Press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)));
    ASSERT_TRUE(quire.WaitForText(" Press any key ")) << quire.ScreenText();
    EXPECT_NE(quire.RowText(1).find(" Help "), std::string::npos);
    EXPECT_EQ(Columns(quire, 3, 2, 22), "PgDn       : next page");
    EXPECT_EQ(quire.Cell(2, 3).fore, Ansi(14)) << "the label in yellow";
    EXPECT_EQ(quire.Cell(2, 3).back, Ansi(1));
    // The text starts at column 2 and its colon falls on column 13, so column 16 is the e of
    // "next", past the label.
    EXPECT_EQ(quire.Cell(16, 3).fore, Ansi(15)) << "the rest in white";
    EXPECT_EQ(Columns(quire, 4, 2, 17), "Q          : quit");

    // The key that closes the help must not move the page as well: rows 2 and 3 have to show the
    // first two lines.
    quire.Type('x');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2), Padded("Page line 1"));
    EXPECT_EQ(quire.RowText(3), Padded("Page line 2"));

    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire
