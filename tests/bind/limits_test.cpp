// The limits of the manuscript areas as quire-bind meets them: a source at
// every limit binds whole, one past any limit is an error that says what is
// too big and by how much, and a manuscript can fill both chunks to the byte.
#include <gtest/gtest.h>

#include <functional>

#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// count lines made by the maker, each ended by a line feed.
std::string Lines(int count, const std::function<std::string(int)>& maker) {
    // The maker is called with 1 to count, so a count of 0 or less gives an empty string. Its
    // result may hold a line feed of its own, and one call then adds two source lines, as in
    // Sections.
    std::string text;
    for (int i = 1; i <= count; ++i) text += maker(i) + "\n";
    return text;
}

// Sections: titled ones with 40-character titles, then untitled ones, each with one line.
std::string Sections(int titled, int untitled) {
    // Starting from 1000 keeps the number at four digits, so 36 + 4 makes each title exactly 40
    // characters and no two alike: title 56 ends in 1056.
    return Lines(
               titled,
               [](int i) { return "@section " + std::string(36, 'T') + std::to_string(1000 + i) + "\nx"; }) +
           Lines(untitled, [](int) { return std::string("@section\ny"); });
}

TEST(BindLimits, ASourceAtEveryLimitBindsWhole) {
    // Each long line reaches 255 in its own way: 255 plain characters; 31 Tabs of 8 columns plus 7
    // letters (248 + 7); 253 letters plus one for each of the two highlight marks; and a picture
    // row 255 wide.
    const std::string source = "@title " + std::string(30, 't') + "\n" +
                               Lines(3, [](int) { return "@menu-heading " + std::string(40, 'h'); }) +
                               Lines(10, [](int) { return "@info " + std::string(58, 'i'); }) +
                               std::string(255, 'a') + "\n" + std::string(31, '\t') + std::string(7, 'b') +
                               "\n" + "{1}" + std::string(253, 'c') + "{/1}\n" + "@picture 07\n" +
                               std::string(255, 'p') + "\n@end\n" + Sections(56, 84);
    const BoundAreas bound = BindSource(source);
    // Fatal, because the checks below read the current manuscript and mean nothing unless this
    // source was bound. The counts further down are fatal for the same reason: an item is read by
    // its number only once it is known to exist.
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_EQ(ManuscriptTitle().size(), 30);
    ASSERT_EQ(MenuHeadingCount(), 3);
    EXPECT_EQ(MenuHeading(3).size(), 40);
    ASSERT_EQ(InfoLineCount(), 10);
    EXPECT_EQ(InfoLine(10).size(), 58);
    EXPECT_EQ(PlainLine(1, true).length, 255);
    EXPECT_EQ(PlainLine(2, true).length, 255);
    EXPECT_EQ(PlainLine(3, true).length, 255);
    EXPECT_EQ(PlainLine(4, true).length, 255);
    ASSERT_EQ(SectionTitleCount(), 56);
    ASSERT_EQ(SectionCount(), 140);
    EXPECT_EQ(SectionTitle(56), std::string(36, 'T') + "1056");
    // The last untitled section holds a single line, so its first line is also the last one of the
    // manuscript.
    EXPECT_EQ(SectionFirstLine(140), LineCount());
}

TEST(BindLimits, OnePastALimitSaysWhatAndByHowMuch) {
    const struct {
        std::string what, source, message;
    } cases[] = {
        {"lines", Lines(16801, [](int) { return ""; }),
         "the document does not fit: it has 16,801 lines, 1 over the 16,800 allowed; it has no sections"},
        {"section titles", Sections(58, 0), "too many section titles: 58, 2 over the 56 allowed"},
        {"sections", Sections(56, 85), "too many sections: 141, 1 over the 140 allowed"},
        {"Info lines", Lines(11, [](int) { return "@info i"; }) + "x\n",
         "too many Info lines: 11, 1 over the 10 allowed (the first one over is here)"},
        {"menu headings", Lines(4, [](int) { return "@menu-heading h"; }) + "x\n",
         "too many menu headings: 4, 1 over the 3 allowed"},
        {"line", std::string(256, 'a') + "\n",
         "the line is 256 characters long after decoding (a kept Tab counts 8), 1 over the 255 allowed"},
        {"line with Tabs", std::string(32, '\t') + "\n", "the line is 256 characters long after decoding"},
        {"line with kept Tabs", "@keep-tabs\na" + std::string(32, '\t') + "\n",
         "the line is 257 characters long after decoding"},
        {"line with highlights", "{1}" + std::string(254, 'a') + "{/1}\n",
         "256 characters long after decoding"},
        {"picture row", "@picture\n" + std::string(200, 'p') + "p{*56}\n@end\n",
         "the picture row is 256 characters wide, 1 over the 255 allowed"},
        {"chunks",
         "@compression off\n" +
             Lines(2049, [](int i) { return std::string(57, 'x') + std::to_string(10000 + i); }),
         "the document does not fit: its lines from 2,049 on (source line 2,050), 63 bytes encoded, are over "
         "the two text chunks of 64,512 bytes; it has no sections"},
        {"chunks and sections",
         "@compression off\n@section First\n" +
             Lines(1000, [](int i) { return std::string(57, 'x') + std::to_string(10000 + i); }) +
             "@section Second\n" +
             Lines(1100, [](int i) { return std::string(57, 'y') + std::to_string(10000 + i); }),
         "the last section that fits is 1 \"First\" (source line 2)"},
    };
    for (const auto& c : cases) {
        const BoundAreas bound = BindSource(c.source);
        EXPECT_EQ(bound.run.exitCode, 1) << c.what;
        // A failed bind must hand back no areas at all, not a part of them.
        EXPECT_TRUE(bound.areas.empty()) << c.what;
        EXPECT_NE(bound.run.err.find(c.message), std::string::npos) << c.what << "\n" << bound.run.err;
    }
}

TEST(BindLimits, AManuscriptFillsBothChunksToTheLastByte) {
    // 2,048 lines of 62 characters and their line ends: 1,024 lines fill each chunk exactly.
    const auto line = [](int i) { return std::string(57, 'x') + std::to_string(10000 + i); };
    // Compression is off so that the size can be worked out: 57 letters and 5 digits plus one byte
    // for the line end are 63 bytes, and 1,024 × 63 = 64,512. The runs of "x" would otherwise be
    // free to shrink.
    const BoundAreas bound = BindSource("@compression off\n" + Lines(2048, line));
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_NE(bound.run.out.find("chunk 1: 64,512 bytes used, 0 left"), std::string::npos) << bound.run.out;
    EXPECT_NE(bound.run.out.find("chunk 2: 64,512 bytes used, 0 left"), std::string::npos) << bound.run.out;
    ASSERT_EQ(LineCount(), 2048);
    EXPECT_EQ(ChunkBoundary(), 1024);
    // These are the first and last lines of each chunk. The number in each line tells it from its
    // neighbours, so a line read from the wrong side of the boundary shows up.
    for (uint16_t n : {1, 1024, 1025, 2048}) EXPECT_EQ(Line(n), line(n)) << "line " << n;
}

TEST(BindLimits, SixteenThousandEightHundredLinesBind) {
    // The text is 72,894 digits and 16,800 line ends, 89,694 bytes even uncompressed. That is more
    // than one chunk but well within two, so the line count is the only limit met here.
    const BoundAreas bound = BindSource(Lines(16800, [](int i) { return std::to_string(i); }));
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(LineCount(), 16800);
    EXPECT_EQ(Line(16800), "16800");
    EXPECT_NE(bound.run.out.find("16,800 lines"), std::string::npos) << bound.run.out;
}

TEST(BindLimits, AHeaderStringTooLongIsCutAtAWordWithAWarning) {
    // The cut goes back to the last whole word that fits and drops the blanks after it: 58
    // characters of the Info line would end in "mor", so " and" is the end. The heading's 40th
    // character is a blank, which leaves the 38 letters. A single word has no blank to go back to
    // and is cut at exactly 30. An empty kept marks a text that fits, here a title of 29.
    const struct {
        std::string what, source, message, kept;
    } cases[] = {
        {"Info line", "@info " + std::string(50, 'i') + " and more\nx\n",
         "source.txt:1: the Info line is 59 characters, 1 over the 58 allowed: cut to \"" +
             std::string(50, 'i') + " and\"",
         std::string(50, 'i') + " and"},
        {"title", "@title A title of words that runs on\nx\n", "source.txt:1: the title is 29 characters",
         ""},
        {"title of one word", "@title " + std::string(31, 't') + "\nx\n",
         "the title is 31 characters, 1 over the 30 allowed: cut to \"" + std::string(30, 't') + "\"",
         std::string(30, 't')},
        {"heading", "@menu-heading " + std::string(38, 'h') + "   h h\nx\n",
         "the menu heading is 44 characters, 4 over the 40 allowed", std::string(38, 'h')},
        {"section title", "@section The section title that is a little too long\nx\n",
         "the section title is 43 characters, 3 over the 40 allowed: cut to \"The section title that is a "
         "little too\"",
         "The section title that is a little too"},
    };
    for (const auto& c : cases) {
        const BoundAreas bound = BindSource(c.source);
        // Unlike the limits on lines and sections, a header string that is too long does not fail
        // the bind.
        ASSERT_EQ(bound.run.exitCode, 0) << c.what << "\n" << bound.run.err;
        // For a text that fits, the absence of a warning is the whole check, and message is not
        // looked at.
        if (c.kept.empty()) {
            EXPECT_EQ(bound.run.err.find("warning"), std::string::npos) << c.what << " fits\n"
                                                                        << bound.run.err;
            continue;
        }
        EXPECT_NE(bound.run.err.find("quire-bind: warning: "), std::string::npos) << c.what;
        EXPECT_NE(bound.run.err.find(c.message), std::string::npos) << c.what << "\n" << bound.run.err;
        // The choice goes by the exact text of what, and anything unmatched reads the title, as
        // "title of one word" does. A row for another kind of string needs its own branch here.
        const std::string_view shown = c.what == "Info line"       ? InfoLine(1)
                                       : c.what == "heading"       ? MenuHeading(1)
                                       : c.what == "section title" ? SectionTitle(1)
                                                                   : ManuscriptTitle();
        EXPECT_EQ(shown, c.kept) << c.what;
    }
}

}  // namespace
}  // namespace quire::test
