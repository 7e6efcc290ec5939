// Markdown as quire-bind renders it: a table of small documents and the source
// each becomes, one construct a row; the note when headings are too many for
// sections; the command line's choice of the kind and its options; and how a
// rendered document looks in the viewer.
#include "tools/quire-bind/markdown.h"

#include <gtest/gtest.h>

#include "manuscript/areas.h"
#include "tests/bind/binder.h"
#include "tools/quire-bind/source.h"
#include "viewer/display.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

// A rule of the columns, as the renderer draws one.
std::string Rule(size_t columns) {
    // One step appends one box character, which is three bytes in UTF-8, so Rule(30) is 90 bytes
    // long but 30 columns wide.
    std::string rule;
    for (size_t k = 0; k < columns; ++k) rule += "─";
    return rule;
}

// The source of a document rendered as a file "t.md" (its Info lines left out
// where the case does not look at them).
std::string Rendered(const std::string& markdown, int width = bind::MarkdownWidth,
                     const std::string& title = {}) {
    // The notes go to a local list that has to stay empty, so a case that expects a note calls
    // MarkdownSource itself. The front() below is evaluated when the check has failed, that is
    // when there is a note to show.
    std::vector<std::string> notes;
    std::string source = bind::MarkdownSource(markdown, {"t.md", title, width}, notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    return source;
}

TEST(Markdown, EachConstructBecomesItsSource) {
    const struct {
        std::string name, markdown, source;
        // Rows that end without a number are rendered at this default width; it stands last in the
        // struct so that they can leave it out.
        int width = bind::MarkdownWidth;
    } cases[] = {
        {"paragraph reflowed, hard break kept",
         "one two three\nfour five six seven eight nine ten eleven\\\ntwelve\n",
         "@info t.md\none two three four\nfive six seven eight\nnine ten eleven\ntwelve\n", 20},
        {"a word longer than the width is cut after punctuation",
         "see https://example.org/a/long/path/name\n",
         "@info t.md\nsee\nhttps://example.org/\na/long/path/name\n", 20},
        {"strong, emphasis, code span", "**strong words** and *emphasis* and `a code`\n",
         "@info t.md\n{1}strong words{/1} and {2}emphasis{/2} and {3}a code{/3}\n"},
        {"a tilde in a highlight: the picture wins, the highlight is lost", "**~/.bashrc** is read\n",
         "@info t.md\n@picture\n~/.bashrc is read\n@end\n"},
        {"nothing of the author's is markup", "@home a{1}b [X:true] -C-\n\n[X:true]\n",
         "@info t.md\n@@home a{{}1}b [X:true] -C-\n\n@picture\n[X:true]\n@end\n"},
        {"bullets, nested by indentation, task boxes",
         "- one\n- two\n  - inner\n  - [ ] open\n  - [x] done\n- three\n",
         "@info t.md\n∙ one\n∙ two\n  - inner\n  [ ] open\n  [√] done\n∙ three\n"},
        {"numbers, and a loose list's empty lines", "3. three\n\n4) four\n",
         "@info t.md\n3. three\n\n4) four\n"},
        {"a list item's lines wrap under its text", "1. alpha beta gamma delta epsilon\n",
         "@info t.md\n1. alpha beta gamma\n   delta epsilon\n", 20},
        {"block quote with a bar", "> quoted\n> text\n>\n> more\n", "@info t.md\n│ quoted text\n│\n│ more\n"},
        {"code block verbatim, Tabs to stops", "```\na\tb\n  ~ x\n\n{1}\n```\nafter\n",
         "@info t.md\n    a       b\n@picture\n      ~ x\n@end\n\n    {{}1}\n\nafter\n"},
        {"table in box lines, head highlighted, columns aligned",
         "| A | Bee |\n|---|--:|\n| x | 1 |\n| **y** | 22 |\n",
         "@info t.md\n┌───┬─────┐\n│ {1}A{/1} │ {1}Bee{/1} │\n├───┼─────┤\n│ x │   1 │\n│ {1}y{/1} │  22 │\n"
         "└───┴─────┘\n"},
        {"table fitted to the width, cells wrapped",
         "| first column | second column |\n|---|---|\n| a b c d e f g | h |\n",
         "@info t.md\n┌─────────┬─────────┐\n│ {1}first{/1}   │ {1}second{/1}  │\n│ {1}column{/1}  │ "
         "{1}column{/1}  │\n├─────────┼─────────┤\n│ a b c d │ h       │\n│ e f g   │         │\n"
         "└─────────┴─────────┘\n",
         21},
        {"thematic break as a rule", "a\n\n---\n\nb\n", "@info t.md\na\n\n" + Rule(30) + "\n\nb\n", 30},
        {"a link's address once, as a note at the end",
         "[site](https://a.example) and [again](https://a.example), <https://b.example>, [in](#here), "
         "`Buffer`[s](https://c.example)s\n",
         "@info t.md\nsite[1] and again,[1] https://b.example, in, {3}Buffer{/3}ss[2]\n\n[1] "
         "https://a.example\n"
         "[2] https://c.example\n"},
        {"an image shows its alt text", "![the logo](logo.png) text\n", "@info t.md\nthe logo text\n"},
        {"strikethrough keeps its text", "~~old~~ new\n", "@info t.md\nold new\n"},
        {"an empty document is one empty line", "", "@info t.md\n\n"},
        {"HTML: text shown, entities decoded, tags read",
         "<p align=\"center\"><img src=\"l.png\" alt=\"Logo\"> A &amp; B &eacute;<br>next</p>\n\n"
         "<details><summary>More</summary>\n\nHidden &#x41;.\n\n</details>\n\nIn <b>bold</b>.\n\n"
         "<ul><li>one</li><li>two</li></ul>\n<hr>\n<!-- a comment -->\n",
         "@info t.md\nLogo A & B é\nnext\n\nMore\n\nHidden A.\n\nIn {1}bold{/1}.\n\n∙ one\n\n∙ two\n\n" +
             Rule(80) + "\n"},
    };
    // EXPECT lets the loop go on after a row that fails, and the name tells which one it was.
    for (const auto& c : cases) EXPECT_EQ(Rendered(c.markdown, c.width), c.source) << c.name;
}

// The rendered source is read again by the binder's own reader, which has to count no errors; the
// text looked for then shows that the content came through and was not dropped to get there.
TEST(Markdown, DocumentsAtTheEdgesStillGiveASourceThatBinds) {
    std::string head, rule, row, deepQuote, longCode = "```\n" + std::string(400, 'x') + "\n```\n";
    // Builds the head, the delimiter row and one body row side by side, all without their last
    // bar, which is added where the three are joined.
    for (int c = 0; c < 70; ++c) {
        head += "| h" + std::to_string(c) + " ";
        rule += "|---";
        row += "| v ";
    }
    const std::string wideTable = head + "|\n" + rule + "|\n" + row + "|\n";
    for (int k = 0; k < 150; ++k) deepQuote += "> ";
    deepQuote += "deep words of a quote\n";
    // The field shows is a part of the source, not the whole. For the long code line it spells out
    // the cut: 4 blanks of indentation and 251 characters make 255, and the other 149 of the 400
    // go to a second line with the same indentation.
    const struct {
        std::string name, markdown, shows;
    } cases[] = {
        {"a table of 70 columns", wideTable, "{1}h0{/1} │ {1}h1{/1} │"},
        {"150 quotes in each other", deepQuote, "deep words\n"},
        {"a code line of 400 characters", longCode,
         "    " + std::string(251, 'x') + "\n    " + std::string(149, 'x')},
        {"an HTML heading never closed", "<h2>Open\n\ntext\n", "@section Open\n{1}Open{/1}\n\ntext\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const std::string source = bind::MarkdownSource(c.markdown, {"t.md", {}, 80}, notes);
        const bind::BoundSource bound = bind::ReadSource(source, {"t.md", {}, false, false, false, {}});
        // The first error is read behind a test for an empty list, because the count and the list
        // are separate fields.
        EXPECT_EQ(bound.errorCount, 0u) << c.name << ": " << (bound.errors.empty() ? "" : bound.errors[0]);
        EXPECT_NE(source.find(c.shows), std::string::npos) << c.name << "\n" << source;
    }
}

TEST(Markdown, HeadingsOfTheTwoHighestLevelsBeginSectionsAndTheFirstTopOneIsTheTitle) {
    // With no level 1 heading, levels 2 and 3 are the two highest: they begin sections, the HTML
    // h3 among them, and level 4 is a highlighted line. Text before the first heading stands ahead
    // of the first @section. The link's address is noted at the end of the section that uses it,
    // not at the end of the document.
    EXPECT_EQ(
        Rendered("Lead.\n\n## Start here\n\nText.\n\n### Deeper\n\n#### Deepest\n\n## End "
                 "[x](https://x.example)\n\n"
                 "<h3>HTML heading</h3>\n"),
        "@title Start here\n@info t.md\n@info Start here\nLead.\n\n@section Start here\n{1}Start here{/1}\n\n"
        "Text.\n\n@section Deeper\n{1}Deeper{/1}\n\n{1}Deepest{/1}\n\n@section End x[1]\n{1}End x[1]{/1}\n\n"
        "[1] https://x.example\n\n@section HTML heading\n{1}HTML heading{/1}\n");
    // Titles are cut at the end of a word: the document's stops at 27 characters, where "than"
    // would make 32, and the section's at 38, where "characters" would make 49. The Info line and
    // the highlighted heading keep the full text.
    EXPECT_EQ(Rendered("# A title that is much longer than forty characters in all\n"),
              "@title A title that is much longer\n@info t.md\n@info A title that is much longer than forty "
              "characters in all\n@section A title that is much longer than forty\n{1}A title that is much "
              "longer than forty characters in all{/1}\n");
    // A title given by the caller wins over the heading, and its brace is escaped as text; the
    // heading still gives the Info line and the section.
    EXPECT_EQ(Rendered("# Heading\n", bind::MarkdownWidth, "Given {title}"),
              "@title Given {{}title}\n@info t.md\n@info Heading\n@section Heading\n{1}Heading{/1}\n");
}

TEST(Markdown, FrontMatterGivesTheTitleAndTheInfoBox) {
    // The quotes around the title are dropped, and the key "other" leaves no trace. The front
    // matter's values take the place of the file name and the first heading in the Info lines, and
    // "# Top" is a section but not the title.
    EXPECT_EQ(
        Rendered("---\ntitle: \"Field notes\"\nauthor: A. Writer\ndate: 2024-05-01\nother: x\n---\n# Top\n"),
        "@title Field notes\n@info Field notes\n@info A. Writer\n@info 2024-05-01\n@section Top\n"
        "{1}Top{/1}\n");
}

TEST(Markdown, WithoutFrontMatterTheInfoBoxNamesTheFileAndItsFirstHeading) {
    // The directory is left out of the Info line, and standard input gets no line for a name. The
    // document puts a level 3 heading before the level 1 heading, so that the first heading (Info)
    // and the first top one (title) differ.
    const struct {
        std::string fileName, info;
    } cases[] = {
        {"docs/notes.md", "@info notes.md\n@info Deep first\n"},
        {"(standard input)", "@info Deep first\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const std::string source =
            bind::MarkdownSource("### Deep first\n\n# Top\n", {c.fileName, {}, 80}, notes);
        // Everything before the first section is compared, which here is just the title and the
        // Info lines, since no text comes before the first heading.
        EXPECT_EQ(source.substr(0, source.find("@section")), "@title Top\n" + c.info) << c.fileName;
    }
}

TEST(Markdown, HeadingsPastTheTitledSectionsAreNamedInANote) {
    // One top heading and 60 parts make 61 headings, over the limit of 56, while level 1 alone
    // fits; so the whole second level is given up rather than cut off part of the way.
    std::string twoLevels = "# Top\n";
    for (int k = 1; k <= 60; ++k) twoLevels += "## Part " + std::to_string(k) + "\n";
    std::vector<std::string> notes;
    std::string source = bind::MarkdownSource(twoLevels, {"t.md", {}, 80}, notes);
    // This has to be an ASSERT, as the next check reads the first note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "t.md: 61 headings of levels 1 and 2 are more than the 56 sections with titles: the level 2 "
              "headings are highlighted lines, not sections");
    EXPECT_NE(source.find("@section Top\n{1}Top{/1}\n\n{1}Part 1{/1}\n"), std::string::npos) << source;
    EXPECT_EQ(source.find("@section Part"), std::string::npos) << source;

    // Here the highest level is itself too large, so there is no level to give up: sections go on
    // to the 56th heading and stop there.
    std::string oneLevel;
    for (int k = 1; k <= 60; ++k) oneLevel += "# Part " + std::to_string(k) + "\n";
    // The list is used again, so the first note is dropped before the count is checked to be one
    // once more.
    notes.clear();
    source = bind::MarkdownSource(oneLevel, {"t.md", {}, 80}, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "t.md: 60 headings of level 1: the first 56 begin sections, the others are highlighted lines");
    // The line end in the searched text makes the number exact, and the two checks stand on both
    // sides of the limit.
    EXPECT_NE(source.find("@section Part 56\n"), std::string::npos);
    EXPECT_EQ(source.find("@section Part 57\n"), std::string::npos);
    const BoundAreas bound = BindSource(source);
    EXPECT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_EQ(SectionTitleCount(), 56);
}

// Binds a Markdown document through the command line, from a file of the name.
BinderRun BindMarkdown(const std::string& name, const std::string& markdown, std::vector<std::string> options,
                       std::vector<uint8_t>& areas) {
    ScratchDirectory dir;
    WriteFile(dir / name, markdown);
    // The path and the output go in front of the case's own options. The list was passed by value,
    // so the caller's table stays as it was.
    options.insert(options.begin(), {dir / name, "--emit-areas", dir / "areas"});
    const BinderRun run = RunBinder(options);
    // The bytes are copied out while the scratch directory is still in scope. A refused run shows
    // as an empty vector, which the test of refused options relies on.
    const std::string bytes = ReadFile(dir / "areas");
    areas.assign(bytes.begin(), bytes.end());
    return run;
}

// The document reads differently in the two kinds: as Markdown its first line is a highlighted
// heading, otherwise the "#" is plain text. The case "notes.md" with "--from quire" shows that the
// option wins over the name.
TEST(Markdown, TheKindIsChosenByNameOrByFromAndNamedOnce) {
    const std::string markdown = "# Notes\n\n**bold**\n";
    const struct {
        std::string name;
        std::vector<std::string> options;
        bool markdownRead;
    } cases[] = {
        {"notes.md", {}, true},
        {"notes.markdown", {}, true},
        {"notes.mdown", {}, true},
        {"NOTES.MD", {}, true},
        {"notes.txt", {"--from", "markdown"}, true},
        {"notes.md", {"--from", "quire"}, false},
        {"notes.txt", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> areas;
        const BinderRun run = BindMarkdown(c.name, markdown, c.options, areas);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err;
        // UseManuscript gets a bare pointer without a length, so the size is asserted first.
        ASSERT_EQ(areas.size(), AreasSize);
        UseManuscript(areas.data());
        const std::string told = c.name + ": read as Markdown\n";
        EXPECT_EQ(run.err.find(told) != std::string::npos, c.markdownRead) << c.name << ": " << run.err;
        // The first and the last place of the message are the same if it occurs once, and also if
        // it is absent, when both are npos; so the check holds for both kinds.
        EXPECT_EQ(run.err.find(told), run.err.rfind(told)) << "named once: " << run.err;
        // Bytes 06h and 05h stand in the bound line where the rendered source has {1} and {/1}.
        EXPECT_EQ(Line(1), c.markdownRead ? "\x06Notes\x05" : "# Notes") << c.name;
    }
}

TEST(Markdown, TheCommandLineRefusesOptionsThatDoNotFit) {
    // 19 and 81 lie just outside the accepted range of widths, and "4x" begins like a number but
    // is not one. Such refusals end with exit code 2 and leave no areas.
    const struct {
        std::string name;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"n.md", {"--width", "19"}, "--width takes 20 to 80 columns, not 19"},
        {"n.md", {"--width", "81"}, "--width takes 20 to 80 columns, not 81"},
        {"n.md", {"--width", "4x"}, "--width takes 20 to 80 columns, not 4x"},
        {"n.txt", {"--title", "T"}, "--title and --width are for a Markdown source"},
        {"n.md", {"--from", "html"}, "--from takes plain, markdown, man or quire, not \"html\""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> areas;
        const BinderRun run = BindMarkdown(c.name, "text\n", c.options, areas);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(areas.empty());
    }
    std::vector<uint8_t> areas;
    const BinderRun run =
        BindMarkdown("n.md", "# Heading\n\nalpha beta gamma delta epsilon zeta eta theta iota\n",
                     {"--width", "20", "--title", "Mine"}, areas);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    UseManuscript(areas.data());
    EXPECT_EQ(ManuscriptTitle(), "Mine");
    EXPECT_EQ(Line(3), "alpha beta gamma");
}

TEST(Markdown, ARenderedDocumentLooksInTheViewerAsItShould) {
    std::vector<uint8_t> areas;
    const BinderRun run = BindMarkdown(
        "readme.md",
        "# Readme\n\nSome **bold** and *soft* and `code`.\n\n| Key | Does |\n|---|---|\n| F1 | help |\n", {},
        areas);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    FreshStart(areas);
    RedrawPage();
    // The rows are bytes of code page 437, one to a column, so a row's size is also its width. The
    // blank after B3h ends the escape; without it the F of "F1" would be read as one more hex
    // digit.
    const std::vector<std::string> rows = {
        "Readme",
        "",
        "Some bold and soft and code.",
        "",
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
        "\xB3 Key \xB3 Does \xB3",
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
        "\xB3 F1  \xB3 help \xB3",
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    };
    // The text begins at screen row 2, so rows[k] is expected at row k + 2, padded with blanks to
    // the full 80 columns.
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(RowText(static_cast<int>(k) + 2), rows[k] + std::string(80 - rows[k].size(), ' '))
            << "row " << k + 2;
    // The arguments are column, then row, counted from 1. In row 4, "Some bold and soft and
    // code.", bold begins at column 6, soft at 15 and code at 24.
    EXPECT_EQ(AttributeAt(1, 2), Colours.Highlight1Colour);
    EXPECT_EQ(AttributeAt(1, 4), Colours.NormalColour);
    EXPECT_EQ(AttributeAt(6, 4), Colours.Highlight1Colour);   // bold
    EXPECT_EQ(AttributeAt(15, 4), Colours.Highlight2Colour);  // soft
    EXPECT_EQ(AttributeAt(24, 4), Colours.Highlight3Colour);  // code
    EXPECT_EQ(AttributeAt(3, 7), Colours.Highlight1Colour);   // the table's head
    EXPECT_EQ(AttributeAt(3, 9), Colours.NormalColour);
}

}  // namespace
}  // namespace quire::test
