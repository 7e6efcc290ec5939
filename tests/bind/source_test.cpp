// The source format as quire-bind reads it: plain prose as it stands, inline
// markup, the directives and the header fields they fill, sections, pictures,
// and a fault for every kind of bad source, named by file, line and column.
#include <gtest/gtest.h>

#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// Text that only resembles markup must pass unchanged: braces without a complete known form, an
// at-sign inside a line or before a space or a capital letter, and an opening bracket. The checks
// at the end fix what a source without directives gets for its header fields.
TEST(SourceFormat, PlainProseBindsAsItStands) {
    const std::vector<std::string> prose = {
        "Plain prose, with braces { like } these and {1 or {#} or {#x} or {=} or {*},",
        "an at-sign @ in the middle, a mail to someone@example.org,",
        "@ nine o'clock and @Home at the start of a line,",
        "[an opening bracket that is no program line]",
        "",
        "  indented\ttabbed",
        "\f",
        "-- and the last line has no line end"};
    std::string source;
    for (const std::string& line : prose) source += line + "\n";
    // Takes off the last line end, so the test also shows that a final line without one still
    // counts as a line.
    source.pop_back();
    const BoundAreas bound = BindSource(source);
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    // The reading functions take no areas as an argument: they read the manuscript of the latest
    // BindSource, so they are called only after its exit code has been checked.
    ASSERT_EQ(LineCount(), prose.size());
    for (size_t n = 0; n < prose.size(); ++n) {
        std::string expected = prose[n];
        // A Tab fills up to the next multiple of 8. In "  indented\ttabbed" it stands at column
        // 10, counted from 0, so 8 - 10 % 8 = 6 spaces take its place and "tabbed" begins at
        // column 16. The search runs again after each replacement, because that moves the columns
        // after it.
        for (size_t tab; (tab = expected.find('\t')) != std::string::npos;)
            expected.replace(tab, 1, 8 - tab % 8, ' ');  // ASCII: a byte is a column
        EXPECT_EQ(Line(static_cast<uint16_t>(n + 1)), expected) << "line " << n + 1;
    }
    EXPECT_EQ(ManuscriptTitle(), "");
    EXPECT_EQ(SectionCount(), 0);
    EXPECT_EQ(InfoLineCount(), 0);
    EXPECT_EQ(OutputPermission(), 2);
    EXPECT_TRUE(PhraseCompression());
    EXPECT_EQ(SchemeNumber(), 0);
    EXPECT_EQ(HeaderByte(offset::NormalColour1), 0x07);
}

TEST(SourceFormat, CrLfLineEndsAndAByteOrderMarkAreTakenAway) {
    // The literal is split after the byte order mark because "f" is a hexadecimal digit: written
    // in one piece, "\xBFfirst" would be read as a longer escape. The literals of the next test
    // are split for the same reason.
    const BoundAreas bound = BindSource(
        "\xEF\xBB\xBF"
        "first\r\nsecond\r\n");
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(LineCount(), 2);
    EXPECT_EQ(Line(1), "first");
    EXPECT_EQ(Line(2), "second");
}

TEST(SourceFormat, InlineMarkupBecomesTheBytesOfTheLine) {
    // "{{}" stands for one brace, so "{{}1}" gives the text "{1}", while "{{1}" is a plain brace
    // followed by the highlight {1}, byte 06h. Numbers may be decimal, with leading zeros, or
    // hexadecimal in either case. Forms that are not markup, such as {4} or {#-1}, stay as text.
    // One expected string is given its length, 5, since it contains a zero byte that would
    // otherwise end it.
    const struct {
        std::string source, bytes;
    } cases[] = {
        {"a {1}b{/1} {2}c{/2} {3}d{/3}",
         "a \x06"
         "b\x05 \x10"
         "c\x11 \x03"
         "d\x04"},
        {"{#179}{#xB3}{#xb3}{#0179}", "\xB3\xB3\xB3\xB3"},
        {"x{#7}{#x0A}{#0}{#255}", std::string("x\x07\x0A\0\xFF", 5)},
        {"{{}1} and {{}{{}}", "{1} and {{}"},
        {"{{1}", "{\x06"},
        {"{4} {/4} {#} {#-1} {=} {*} {#x} {1 }", "{4} {/4} {#} {#-1} {=} {*} {#x} {1 }"},
        {"caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90 \xCE\xB1\xC3\x9F \xE2\x82\xA7",
         "caf\x82 \xC9\xCD \xE0\xE1 \x9E"},
        {"\xE2\x98\xBA \xE2\x80\xA2 \xE2\x97\x99 \xE2\x8C\x82",
         "\x01 \x07 \x0A \x7F"},  // glyphs of control bytes
        {"page~mark and form\ffeed", "page~mark and form\ffeed"},
        {"@@at the start", "@at the start"},
        {"@@@two", "@@two"},
    };
    for (const auto& c : cases) {
        const BoundAreas bound = BindSource(c.source + "\n");
        ASSERT_EQ(bound.run.exitCode, 0) << c.source << "\n" << bound.run.err;
        EXPECT_EQ(Line(1), c.bytes) << c.source;
    }
}

TEST(SourceFormat, DirectivesFillTheHeader) {
    // Details that are easy to lose: a colour may end in "h"; one space after a directive's name
    // is taken as the separator and a second belongs to the text; @menu-heading and @info without
    // text add an empty entry; directives, comments among them, are not lines of the manuscript,
    // so only one line is left.
    const BoundAreas bound = BindSource(
        "@title The \xE2\x99\xA5 of it{#x21}\n"
        "@scheme 1\n"
        "@colours 4F 1F 1E 1A 1Bh\n"
        "@menu-scheme 34\n"
        "@menu-colours 2F 02\n"
        "@menu-heading  First heading\n"
        "@menu-heading\n"
        "@menu-heading Third\n"
        "@margin 3\n"
        "@output 1\n"
        "@compression off\n"
        "@info Info one\n"
        "@info\n"
        "@comment not a line\n"
        "line \xC3\xA9\n");
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_EQ(ManuscriptTitle(), "The \x03 of it!");
    EXPECT_EQ(SchemeNumber(), 1);
    // The seven colours lie one after another in the header from StatusColour1: five from
    // @colours, then two from @menu-colours. One loop can therefore check both directives.
    const uint8_t colours[] = {0x4F, 0x1F, 0x1E, 0x1A, 0x1B, 0x2F, 0x02};
    for (size_t k = 0; k < sizeof colours; ++k)
        EXPECT_EQ(HeaderByte(offset::StatusColour1 + k), colours[k]) << k;
    EXPECT_EQ(MenuColourScheme(), 34);
    ASSERT_EQ(MenuHeadingCount(), 3);
    EXPECT_EQ(MenuHeading(1), " First heading");
    EXPECT_EQ(MenuHeading(2), "");
    EXPECT_EQ(MenuHeading(3), "Third");
    EXPECT_EQ(LeftMargin(), 3);
    EXPECT_EQ(OutputPermission(), 1);
    EXPECT_FALSE(PhraseCompression());
    ASSERT_EQ(InfoLineCount(), 2);
    EXPECT_EQ(InfoLine(1), "Info one");
    EXPECT_EQ(InfoLine(2), "");
    ASSERT_EQ(LineCount(), 1);
    EXPECT_EQ(Line(1), "line \x82");
    // ChunkByte reads from the selected chunk, so the chunk must be chosen first. The stored line
    // is then looked at directly, because Line gives the text alone and would not show a marker in
    // front of it.
    SelectChunk(1);
    EXPECT_EQ(ChunkByte(LineStart(1)), 'l') << "no LiteralLine marker without compression";
}

TEST(SourceFormat, SectionsBeginAtTheNextLine) {
    // Only text lines and picture rows are numbered: "lead-in" is 1, "first of one" 2, "row" 3,
    // "untitled" 4 and "last" 5. A section takes the number of the next such line, past any
    // directives in between. The two sections without a title come last, as a titled one may not
    // follow them.
    const BoundAreas bound = BindSource(
        "lead-in\n"
        "@section One\n"
        "@info directives between take no line\n"
        "first of one\n"
        "@section Two\n"
        "@picture\n"
        "row\n"
        "@end\n"
        "@section\n"
        "untitled\n"
        "@section\n"
        "last\n");
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(SectionCount(), 4);
    ASSERT_EQ(SectionTitleCount(), 2);
    const uint16_t firstLines[] = {2, 3, 4, 5};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(SectionFirstLine(i), firstLines[i - 1]) << "section " << i;
    EXPECT_EQ(SectionTitle(1), "One");
    EXPECT_EQ(SectionTitle(2), "Two");
    EXPECT_EQ(Line(2), "first of one");
}

TEST(SourceFormat, SectionsFromAnExpressionTakeTheirTitlesFromItsGroup) {
    const std::string source = "Intro\nChapter 1: The start\ntext\nChapter 2: The end   \nmore\n";
    BoundAreas bound = BindSource(source, {"--sections-from", "^Chapter ([0-9]+:.*)"});
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(SectionCount(), 2);
    EXPECT_EQ(SectionFirstLine(1), 2);
    EXPECT_EQ(SectionFirstLine(2), 4);
    EXPECT_EQ(SectionTitle(1), "1: The start");
    EXPECT_EQ(SectionTitle(2), "2: The end");
    EXPECT_EQ(Line(4), "Chapter 2: The end   ") << "the line itself stays as it was";

    // The option also takes its value after an equals sign. The expression matches no more than
    // "Chapter", yet the title is the whole line, since there is no group to choose a part of it.
    bound = BindSource(source, {"--sections-from=^Chapter"});
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_EQ(SectionTitle(1), "Chapter 1: The start") << "no group: the whole line";

    // The title is the matched text as the reader sees the line.
    const struct {
        // Titles are made of what is seen. Highlights vanish; the Tab after the seven letters of
        // "Chapter" becomes one space, and so does the form feed; the final tilde leaves nothing
        // behind. In the third case ".{0,5}" takes a space, "Caf" and only the first byte of the
        // two-byte é, and that half character is dropped.
        std::string line, expression, title;
    } titles[] = {
        {"{1}Chapter 3{/1} ends", "^.*Chapter", "Chapter 3 ends"},
        {"Chapter\t4\fFour~", "^Chapter.*", "Chapter 4 Four"},
        {"  5. Caf\xC3\xA9", "^  ([0-9]\\..{0,5})", "5. Caf"},  // the match ends inside the é
        {"6. An \xE2\x80\x94 dash", "^6.*", "6. An - dash"},
    };
    for (const auto& c : titles) {
        bound = BindSource("intro\n" + c.line + "\n", {"--fold", "--sections-from", c.expression});
        ASSERT_EQ(bound.run.exitCode, 0) << c.line << "\n" << bound.run.err;
        ASSERT_EQ(SectionTitleCount(), 1) << c.line;
        EXPECT_EQ(SectionTitle(1), c.title) << c.line;
        // The one dash is used for both the line and the title, but the report must count it once,
        // as it stands once in the source.
        EXPECT_EQ(bound.run.err.find("2 U+2014"), std::string::npos) << "a fold counted twice\n"
                                                                     << bound.run.err;
    }

    bound = BindSource(source, {"--sections-from", "(unclosed"});
    EXPECT_EQ(bound.run.exitCode, 1);
    EXPECT_NE(bound.run.err.find("is not a regular expression"), std::string::npos) << bound.run.err;
}

TEST(SourceFormat, PictureRowsBecomeRunsOfCellsAndColours) {
    // Equal neighbours join into one run, so two double bars give a count of 2. A run written with
    // {*N} stays separate: "a{*200}a" gives 200 and 1, and "a{*2}aa" gives 2 and 2. A count of 0
    // is kept as it is. Bytes that a text line refuses, such as 00h, 0Dh and 1Bh, are allowed
    // here. The second picture names no colour, so its runs have attribute 0.
    const BoundAreas bound = BindSource(
        "@picture 1F\n"
        "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90{=4E}x{*3}yy{=1F} {*0}\n"
        "\n"
        "@@{{}\xE2\x99\xA5{#13}{#x1B}{#0}{#9}\n"
        "a{*200}a\n"
        "@end\n"
        "@picture\n"
        "a{*2}aa\xE2\x99\xAA\n"
        "@end\n");
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(LineCount(), 5);
    const std::vector<std::vector<PictureRun>> expected = {
        {{0x1F, 0xC9, 1}, {0x1F, 0xCD, 2}, {0x4E, 'x', 3}, {0x4E, 'y', 2}, {0x1F, ' ', 0}},
        {},
        {{0x1F, '@', 1},
         {0x1F, '{', 1},
         {0x1F, 0x03, 1},
         {0x1F, 0x0D, 1},
         {0x1F, 0x1B, 1},
         {0x1F, 0x00, 1},
         {0x1F, 0x09, 1}},
        {{0x1F, 'a', 200}, {0x1F, 'a', 1}},
        {{0, 'a', 2}, {0, 'a', 2}, {0, 0x0D, 1}},  // the NUL form: no attributes
    };
    // The source is made of pictures only, so row n is line n. The first stored byte tells the two
    // forms apart: rows 1 to 4 come from the picture with a colour, row 5 from the one without.
    for (uint16_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(PictureRuns(n), expected[n - 1]) << "row " << n;
        SelectChunk(n);
        EXPECT_EQ(ChunkByte(LineStart(n)), n == 5 ? code::NulForm : code::EscForm) << "row " << n;
    }
}

TEST(SourceFormat, EveryFaultNamesFileLineAndColumn) {
    // Columns count from 1. In "@colours 70 07 0E 0A 1G0" the name and its space take 9 columns
    // and each number with its space 3, so the bad number is at 10 + 4 x 3 = 22. A place such as
    // ":1:" expects no column, for a fault that concerns the line as a whole, and ":" alone
    // expects no line either, for a manuscript without any.
    const struct {
        std::string source, place, message;
    } cases[] = {
        {"ok\n@frobnicate\n", ":2:1:", "unknown directive \"@frobnicate\""},
        // Control characters of the source reach no terminal through a message.
        {"@bad\x1b[2J\nx\n", ":1:1:", "unknown directive \"@bad{#27}[2J\""},
        {"@scheme \x1b]0;x\x07\nx\n", ":1:9:", "\"{#27}]0;x{#7}\" is not a decimal number"},
        {"x \xC2\x9B\n", ":1:3:", "the character U+009B has no code page 437 form"},
        {"@title: x\n", ":1:1:", "unknown directive"},
        {"ab \xE2\x9C\x93\n", ":1:4:", "U+2713 '\xE2\x9C\x93' has no code page 437 form"},
        {"ab \xFF\n", ":1:4:", "not UTF-8"},
        {"ab \xC3\n", ":1:4:", "not UTF-8"},
        {"\xC0\xAF\n", ":1:1:", "not UTF-8"},
        {"x\xE2\x99\xA5\n",
         ":1:2:", "'\xE2\x99\xA5' is byte 03h, which switches highlight 3 on in a text line: write {3}"},
        {"x\xE2\x97\x84\n", ":1:2:", "switches highlight 2 off in a text line: write {/2}"},
        {"x\xE2\x97\x8B\n", ":1:2:", "byte 09h, which is a Tab in a text line"},
        {"x\xE2\x99\xAA\n", ":1:2:", "no text line can hold"},
        {"x{#13}\n", ":1:2:", "byte 0Dh"},
        {"x\x07y\n", ":1:2:", "control character byte 07h in a text line: write {#7}"},
        {"x\ry\rz\n", ":1:2:",
         "byte 0Dh is a carriage return, which no text line can hold; it can be in a picture "
         "(lines end in LF or CR LF)"},
        {"x\x1b[0m\n", ":1:2:", "control character byte 1Bh"},
        {"{#0}x\n", ":1:", "cannot begin with byte 00h"},
        {"{#x1B}x\n", ":1:", "cannot begin with byte 1Bh"},
        {"x{#256}\n", ":1:2:", "{#256} is above 255"},
        {"x{=1F}\n", ":1:2:", "belong in a picture row"},
        {"x{*3}\n", ":1:2:", "belong in a picture row"},
        {"[X:true no bracket\n", ":1:", "needs its closing \"]\""},
        {"@picture\n{=1F}x\n@end\n", ":2:1:", "drawn in the normal colour"},
        {"@picture 07\nab{1}\n@end\n", ":2:3:", "highlights do not apply in a picture"},
        {"@picture 07\n{*3}\n@end\n", ":2:1:", "{*N} repeats the one character before it"},
        {"@picture 07\na{*3}{*2}\n@end\n", ":2:6:", "{*N} repeats the one character before it"},
        {"@picture 07\na\tb\n@end\n", ":2:2:", "control character byte 09h in a picture row"},
        {"@picture 07\n@section x\n@end\n", ":2:1:", "only @end can stand inside a picture"},
        {"x\n@picture 07\nrow\n", ":2:", "has no @end"},
        {"x\n@end\n", ":2:1:", "@end without a @picture"},
        {"x\n@section Last\n", ":2:", "has no line after it"},
        {"@section One\n@section Two\nx\n", ":1:", "the section that begins here has no line of its own"},
        {"@section\nx\n@section Titled\ny\n", ":3:", "cannot follow one without"},
        {"@title a\n@title b\nx\n", ":2:1:", "@title is given a second time; the first is on line 1"},
        {"@scheme 19\nx\n", ":1:9:", "19 is above 18"},
        {"@scheme five\nx\n", ":1:9:", "\"five\" is not a decimal number"},
        {"@colours 70 07 0E 0A\nx\n", ":1:10:", "takes 5 numbers, not 4"},
        {"@colours 70 07 0E 0A 1G0\nx\n", ":1:22:", "not a hexadecimal number"},
        {"@output 3\nx\n", ":1:9:", "3 is above 2"},
        {"@margin 80\nx\n", ":1:9:", "80 is above 79"},
        {"@compression yes\nx\n", ":1:14:", "takes \"on\" or \"off\""},
        {"@info tab\there\nx\n", ":1:10:", "control character byte 09h in a title, heading or Info line"},
        {"@title {1}x\nx\n", ":1:8:", "only characters and {#N}"},
        {"", ":", "the manuscript has no lines"},
        {"@title only directives\n", ":", "the manuscript has no lines"},
    };
    for (const auto& c : cases) {
        const BoundAreas bound = BindSource(c.source, {"--strict"});
        EXPECT_EQ(bound.run.exitCode, 1) << c.source;
        // A source with a fault leaves no areas at all, not even a partial result.
        EXPECT_TRUE(bound.areas.empty()) << c.source;
        // The space after the place matters: without it ":1:" would also be found in ":1:2:", and
        // a column too many would go unnoticed.
        EXPECT_NE(bound.run.err.find("source.txt" + c.place + " "), std::string::npos) << c.source << "\n"
                                                                                       << bound.run.err;
        EXPECT_NE(bound.run.err.find(c.message), std::string::npos) << c.source << "\n" << bound.run.err;
        EXPECT_EQ(bound.run.err.find_first_of("\x1b\x07"), std::string::npos) << c.source;
    }
}

TEST(SourceFormat, AllFaultsOfASourceAreReportedTogether) {
    const BoundAreas bound = BindSource("a\xE2\x9C\x93\n@nonsense\nfine\n\x07\n", {"--strict"});
    EXPECT_EQ(bound.run.exitCode, 1);
    EXPECT_NE(bound.run.err.find("source.txt:1:2:"), std::string::npos) << bound.run.err;
    EXPECT_NE(bound.run.err.find("source.txt:2:1:"), std::string::npos) << bound.run.err;
    EXPECT_NE(bound.run.err.find("source.txt:4:1:"), std::string::npos) << bound.run.err;
    // The good line between the faults must not be named; this would catch an error state carried
    // over from the line before.
    EXPECT_EQ(bound.run.err.find("source.txt:3:"), std::string::npos) << bound.run.err;
}

}  // namespace
}  // namespace quire::test
