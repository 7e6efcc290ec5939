// A README in Markdown bound by the real binder into a copy of build/quire,
// read in a pseudo-terminal: its headings are the sections of its menu, its
// emphasis is in the highlight colours and its table is drawn in box lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/harness.h"

namespace quire {
namespace {

using e2e::Ansi;
using e2e::Padded;

TEST(MarkdownEndToEnd, ABoundReadmeShowsItsSectionsEmphasisAndTables) {
    test::ScratchDirectory directory;
    std::ofstream(directory / "README.md") << "# Project\n\nIntro **bold** *soft* `code`.\n\n## Install\n\n"
                                              "| Step | Command |\n|------|---------|\n| one  | make    |\n\n"
                                              "## Usage\n\nRun it.\n";
    const std::string program = directory / "readme";
    const e2e::PipedRun bind =
        e2e::RunWithoutTerminal(test::BuildDirectory() + "/quire-bind",
                                {directory / "README.md", "--viewer", e2e::QuirePath(), "-o", program});
    ASSERT_EQ(bind.exitCode, 0) << bind.err;
    EXPECT_NE(bind.err.find("README.md: read as Markdown"), std::string::npos) << bind.err;

    e2e::Session quire(e2e::RunIn(program, directory.path));
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    for (const char* title : {"Project", "Install", "Usage"}) EXPECT_TRUE(quire.Contains(title)) << title;

    quire.Type('c');  // the text from its first line
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(4).starts_with("Intro"); }))
        << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2), Padded("Project"));
    EXPECT_EQ(quire.RowText(4), Padded("Intro bold soft code."));
    EXPECT_EQ(quire.Cell(1, 4).fore, Ansi(7));
    EXPECT_EQ(quire.Cell(7, 4).fore, Ansi(14)) << "strong: highlight 1";
    EXPECT_EQ(quire.Cell(12, 4).fore, Ansi(10)) << "emphasis: highlight 2";
    EXPECT_EQ(quire.Cell(17, 4).fore, Ansi(15)) << "code: highlight 3";
    EXPECT_EQ(quire.RowText(6), Padded("Install"));
    EXPECT_EQ(quire.Cell(1, 6).fore, Ansi(14));
    const char* table[] = {"┌──────┬─────────┐", "│ Step │ Command │", "├──────┼─────────┤",
                           "│ one  │ make    │", "└──────┴─────────┘"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(quire.RowText(8 + k), table[k] + std::string(80 - 18, ' ')) << "row " << 8 + k;
    EXPECT_EQ(quire.Cell(3, 9).fore, Ansi(14)) << "the table's head: highlight 1";
}

}  // namespace
}  // namespace quire
