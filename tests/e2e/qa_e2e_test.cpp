// The terminal backend where terminals differ: a terminal that cannot place
// its cursor, and one without an alternate screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

bool ShowsKeyHints(const e2e::Session& s) { return s.RowText(s.Rows()).rfind(" L:", 0) == 0; }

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

// A viewer with the areas bound in, run in its own directory.
struct Viewer {
    e2e::TempDirectory directory;
    std::string program;

    explicit Viewer(const std::vector<uint8_t>& areas) : program(e2e::BindViewer(areas, directory.path)) {}
    e2e::Options Options(const std::string& term) const {
        e2e::Options options;
        options.program = program;
        options.directory = directory.path;
        options.term = term;
        return options;
    }
};

TEST(TerminalEndToEnd, ATerminalThatCannotPlaceItsCursorIsRefused) {
    Viewer viewer(GreyBars());
    e2e::Session quire(viewer.Options("dumb"));
    EXPECT_EQ(quire.WaitForExit(), 1) << quire.ScreenText();
    EXPECT_NE(quire.Output().find("quire: cannot use the terminal type \"dumb\": it cannot place the cursor"),
              std::string::npos)
        << quire.Output();
    EXPECT_EQ(quire.Output().find("Grey bars"), std::string::npos) << "nothing of the manuscript is shown";
}

TEST(TerminalEndToEnd, ATerminalWithoutAlternateScreenIsLeftClearWithTheCursorAtTheTop) {
    // The Linux console and vt100 keep what was drawn: the prompt must not come
    // up in the middle of the last page.
    for (const char* term : {"linux", "vt100"}) {
        Viewer viewer(GreyBars());
        e2e::Session quire(viewer.Options(term));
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

}  // namespace
}  // namespace quire
