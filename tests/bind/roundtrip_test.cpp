// Round trips of the binder: a source comes back from --dump as it was written,
// every byte 00h to FFh goes through every construct and back, and areas of
// random lines, pictures and strings dump to a source that binds to the very
// same areas.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/bind/binder.h"
#include "tests/support/support.h"

namespace quire::test {
namespace {

// "{#N}" for a byte.
std::string ByNumber(int byte) { return "{#" + std::to_string(byte) + "}"; }

// The bytes from..to (inclusive) written by number.
std::string BytesByNumber(int from, int to) {
    std::string text;
    // The counter is an int so that a range up to 255 ends; a byte would wrap to 0 and the
    // condition would hold for ever.
    for (int b = from; b <= to; ++b) text += ByNumber(b);
    return text;
}

// The bytes from..to (inclusive) as they stand.
std::string Bytes(int from, int to) {
    std::string text;
    // Adding one char at a time keeps a zero byte, where a C string would end at it.
    for (int b = from; b <= to; ++b) text += static_cast<char>(b);
    return text;
}

// count double bars, as UTF-8.
std::string DoubleBars(int count) {
    std::string bars;
    for (int k = 0; k < count; ++k) bars += "\xE2\x95\x90";
    return bars;
}

// Dumps the areas, checks that the dump binds to the very same areas, and returns the dump.
std::string DumpAndRebind(const std::vector<uint8_t>& areas) {
    // Goes the way back from areas to source to areas. The dump has to succeed with nothing on its
    // error output, so areas that dump with a complaint fail here even if they would bind again.
    const BinderRun dump = DumpAreas(areas);
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    const BoundAreas again = BindSource(dump.out);
    EXPECT_EQ(again.run.exitCode, 0) << again.run.err << "\n" << dump.out;
    // The vectors are compared inside EXPECT_TRUE, so a failure prints the dump's text rather than
    // the bytes of the areas.
    EXPECT_TRUE(again.areas == areas) << "the dump binds to other areas:\n" << dump.out;
    return dump.out;
}

TEST(BindRoundTrip, ASourceInTheDumpsOwnFormComesBackAsItWas) {
    // Compression is on unless a line turns it off, and the dump writes that line for the off case
    // alone; so both sources can come back unchanged.
    for (const bool compression : {true, false}) {
        // The comparison is byte for byte, so the source has to be spelled as the dump spells it,
        // down to the order of the directives and {#x00} for a zero byte. The first literal is
        // made a std::string because the conditional after it yields a plain pointer, and two
        // pointers cannot be added.
        const std::string source =
            std::string(
                "@title A \xE2\x99\xA5 title {#x00}{{}1}\n"
                "@scheme 1\n"
                "@colours 4F 1F 1E 1A 1B\n"
                "@menu-scheme 23\n"
                "@menu-colours 2F 02\n"
                "@menu-heading First heading\n"
                "@menu-heading\n"
                "@margin 4\n") +
            (compression ? "" : "@compression off\n") + "@output 0\n" +
            "@info  An Info line, indented\n"
            "@info\n"
            "@keep-tabs\n"
            "A lead-in line with {1}one{/1}, {2}two{/2} and {3}three{/3} highlights.\n"
            "@section The first section\n"
            "\tA Tab, a page mark~ and a form feed\f in the text \xC3\xA9\xE2\x95\x90\xE2\x8C\x82.\n"
            "{{}1} is no highlight, {oops} is text, {#x00} and {#xFF} are bytes\n"
            "@@at the start of a line\n"
            "[X -p:echo hello]Press X\n"
            "-C-shown on the screen only\n"
            "\n"
            "@picture 1F\n"
            "\xE2\x95\x94" +
            DoubleBars(40) +
            "\xE2\x95\x97 {=4E}\xE2\x99\xA5\xE2\x99\xAA\xE2\x97\x8B{=1F}x{*3}x{*1} {*0}\n"
            "\n"
            "@@{{}1}{#x00} {*3}\n"
            "@end\n"
            "@section\n"
            "@picture\n"
            "plain row{#xFF}\n"
            "@end\n"
            "@section\n"
            "the end\n";
        const BoundAreas bound = BindSource(source);
        ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
        EXPECT_EQ(DumpAndRebind(bound.areas), source) << "compression " << compression;
    }
}

// "{=HH}" for an attribute.
std::string AttributeToken(int value) {
    // Two hex digits make five characters, as in "{=07}" for 7, and the ending zero is the sixth,
    // so eight are enough for values up to 255.
    char text[8];
    std::snprintf(text, sizeof text, "{=%02X}", value);
    return text;
}

// What one line of the areas should read back as: a text line's plain text, or a picture row's runs.
struct ExpectedLine {
    bool picture = false;
    std::string text;
    std::vector<PictureRun> runs;
};

// Source and expectation are built together, then the bound areas are read back through the
// viewer's functions and finally dumped and bound again. The first part would notice a byte that
// the dump and the binder both get wrong in the same way.
TEST(BindRoundTrip, EveryByteGoesThroughEveryConstructAndBack) {
    // The bytes are shared out over lines of a fixed size: 30 in the title, 40 in each of three
    // menu headings (30 to 149), and 52 in each Info line, where the fifth begins at 208 and is
    // cut to end at 255.
    std::string source = "@title " + BytesByNumber(0, 29) + "\n";
    for (int j = 0; j < 3; ++j) source += "@menu-heading " + BytesByNumber(30 + 40 * j, 69 + 40 * j) + "\n";
    for (int i = 0; i < 5; ++i) source += "@info " + BytesByNumber(52 * i, std::min(255, 52 * i + 51)) + "\n";
    // Gets one entry for each source line that becomes a manuscript line and none for a directive,
    // so entry n - 1 belongs to line n.
    std::vector<ExpectedLine> expected;
    const auto text = [&](const std::string& line, std::string plain) {
        source += line + "\n";
        // A Tab written by number is expected as eight blanks wherever it stands, not as blanks up
        // to the next stop: "x", Tab, "y" reads back with eight blanks between the letters.
        for (size_t tab; (tab = plain.find('\t')) != std::string::npos;) plain.replace(tab, 1, 8, ' ');
        expected.push_back({false, plain, {}});
    };
    const auto row = [&](const std::string& line, std::vector<PictureRun> runs) {
        source += line + "\n";
        expected.push_back({true, "", std::move(runs)});
    };
    // 0Dh is left out because it ends a line in the areas.
    for (int b = 0; b < 256; ++b)  // inside a text line
        if (b != 0x0D) text("x" + ByNumber(b) + "y", "x" + Bytes(b, b) + "y");
    for (int b = 1; b < 256; ++b)  // at its start
        if (b != 0x0D && b != 0x1B) text(ByNumber(b) + "z", Bytes(b, b) + "z");
    // Seven titles of 37 bytes cover the range, the last from 222 to 255. The line after each
    // title gives the section a line of its own.
    for (int i = 0; i < 7; ++i) {  // in section titles
        source += "@section " + BytesByNumber(37 * i, std::min(255, 37 * i + 36)) + "\n";
        text("section line", "section line");
    }
    source += "@picture 07\n";
    // All 256 values are split into two rows of 128 cells. One row varies the character under the
    // fixed attribute 07h, the other varies the attribute of a fixed "a".
    for (int half = 0; half < 2; ++half) {  // as picture characters and as attributes
        std::vector<PictureRun> characters, attributes;
        std::string coloured;
        for (int b = 128 * half; b < 128 * half + 128; ++b) {
            characters.push_back({0x07, static_cast<uint8_t>(b), 1});
            attributes.push_back({static_cast<uint8_t>(b), 'a', 1});
            coloured += AttributeToken(b) + "a";
        }
        row(BytesByNumber(128 * half, 128 * half + 127), characters);
        row(coloured, attributes);
    }
    // The count goes through its whole range as a single run; a count of 0 is expected back as a
    // run too, not dropped.
    for (int b = 0; b < 256; ++b)
        row("c{*" + std::to_string(b) + "}", {{0x07, 'c', static_cast<uint8_t>(b)}});
    source += "@end\n@picture\n";
    // A @picture line without an attribute gives runs whose attribute reads back as 0.
    std::vector<PictureRun> normal;
    for (int b = 0; b < 128; ++b) normal.push_back({0, static_cast<uint8_t>(b), 1});
    row(BytesByNumber(0, 127), normal);
    source += "@end\n";

    const BoundAreas bound = BindSource(source);
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    EXPECT_EQ(ManuscriptTitle(), Bytes(0, 29));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(MenuHeading(j + 1), Bytes(30 + 40 * j, 69 + 40 * j)) << "heading " << j + 1;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(InfoLine(i + 1), Bytes(52 * i, std::min(255, 52 * i + 51))) << "info " << i + 1;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SectionTitle(i + 1), Bytes(37 * i, std::min(255, 37 * i + 36))) << i + 1;
    // ASSERT, because the loop below uses the line number as an index into the expected lines.
    // There are 776 of them: 255 and 253 text lines, 7 under sections, and 4, 256 and 1 picture
    // rows.
    ASSERT_EQ(LineCount(), expected.size());
    for (uint16_t n = 1; n <= LineCount(); ++n) {
        const ExpectedLine& line = expected[n - 1];
        if (line.picture)
            EXPECT_EQ(PictureRuns(n), line.runs) << "line " << n;
        else
            EXPECT_EQ(Line(n), line.text) << "line " << n;
    }
    // The same areas then go through the dump, which has to find a spelling for all these bytes by
    // itself.
    DumpAndRebind(bound.areas);
}

// Sets the word of the areas at the offset, least significant byte first.
void SetWord(std::vector<uint8_t>& areas, size_t at, uint16_t value) {
    // The low byte goes first: 0102h is stored as 02h, 01h.
    areas[at] = value & 0xFF;
    areas[at + 1] = value >> 8;
}

TEST(BindRoundTrip, AreasWhoseDumpBindsToAnotherManuscriptAreAFault) {
    const BoundAreas bound =
        BindSource("@title T\n@section One\nfirst line\n@picture 1F\nab{*3}\n@end\n@section Two\nsecond\n");
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    // LineStart counts from the end of the header, so the header's size is added to get an index
    // into the areas.
    const size_t row = HeaderSize + LineStart(2);
    using Craft = std::function<void(std::vector<uint8_t>&)>;
    const struct {
        const char* what;
        Craft craft;
        std::string message;  // empty: the dump binds back to the same manuscript
    } cases[] = {
        {"scheme 255", [](auto& a) { a[offset::SchemeNumber] = 255; }, "255 is above 18"},
        {"margin 255", [](auto& a) { a[offset::LeftMargin] = 255; }, "255 is above 79"},
        {"picture runs of 510 cells",
         [&](auto& a) {
             // Two runs take the place of the two runs of "ab{*3}", so the encoded row keeps its
             // length and no line start has to move. The ASSERT checks that the row's end still
             // follows; if it failed, it would leave this lambda, not the test.
             const encode::ImageRun wide[] = {{0x1F, 'a', 255}, {0x1F, 'b', 255}};
             const std::string runs = encode::EncodeScreenImageLine(ScreenImageForm::Esc, wide);
             ASSERT_EQ(a[row + runs.size()], CarriageReturn) << "the row's length stays";
             std::copy(runs.begin(), runs.end(), a.begin() + row);
         },
         "the picture row is 510 characters wide"},
        {"a line that runs to the chunk's end",
         [](auto& a) {
             SetWord(a, offset::LineTable + 4, ChunkSize - 300);
             std::fill(a.begin() + HeaderSize + ChunkSize - 300, a.begin() + HeaderSize + ChunkSize, 'x');
         },
         "the line is 300 characters long"},
        {"every section at line 1", [](auto& a) { SetWord(a, offset::SectionTable + 2, 1); },
         "the section that begins here has no line of its own"},
        {"sections out of order",
         [](auto& a) {
             SetWord(a, offset::SectionTable, 2);
             SetWord(a, offset::SectionTable + 2, 1);
         },
         "binding the dump changes the sections' first lines"},
        {"a section past the last line", [](auto& a) { SetWord(a, offset::SectionTable + 2, 4); },
         "binding the dump changes the sections' first lines"},
        // the viewer reads a line that starts past its chunk as an empty line, and so does the dump
        {"a line past the chunk", [](auto& a) { SetWord(a, offset::LineTable + 4, 0xFFFF); }, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so the damage of one does not reach the next.
        std::vector<uint8_t> areas = bound.areas;
        c.craft(areas);
        const BinderRun dump = DumpAreas(areas);
        EXPECT_FALSE(dump.out.empty()) << c.what << ": the dump is written all the same";
        if (c.message.empty()) {
            EXPECT_EQ(dump.exitCode, 0) << c.what << "\n" << dump.err;
            EXPECT_EQ(dump.err, "") << c.what;
            continue;
        }
        EXPECT_EQ(dump.exitCode, 1) << c.what << "\n" << dump.err;
        EXPECT_NE(dump.err.find(c.message), std::string::npos) << c.what << "\n" << dump.err;
        // The general verdict has to be the last line of the error output, after the particular
        // message.
        EXPECT_TRUE(dump.err.ends_with("quire-bind: the dump does not bind back to the same manuscript\n"))
            << c.what << "\n"
            << dump.err;
    }
}

// Random bytes, count of them, from the alphabet.
std::string RandomText(std::mt19937& random, std::string_view alphabet, size_t count) {
    std::string text;
    // The alphabet must not be empty, as its size is the divisor. It is a string_view with its own
    // length, so a zero byte in it can be drawn like the others.
    for (size_t k = 0; k < count; ++k) text += alphabet[random() % alphabet.size()];
    return text;
}

// A random picture row: runs that often repeat the run before them.
std::string RandomPictureRow(std::mt19937& random, ScreenImageForm form) {
    std::vector<encode::ImageRun> runs;
    for (size_t k = random() % 20; k > 0; --k) {
        // The casts keep the low 8 bits of the draw, and counts run from 0 to 12. Draws inside
        // braces are made from left to right, so a seed gives the same run each time.
        encode::ImageRun run{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random() % 13)};
        // Character and attribute are copied from the run before independently, so rows hold runs
        // that share one, both or neither. The blank or brace chosen below comes last and can
        // replace a copied character.
        if (!runs.empty() && random() % 2 == 0) run.character = runs.back().character;
        if (!runs.empty() && random() % 2 == 0) run.attribute = runs.back().attribute;
        if (random() % 4 == 0) run.character = random() % 2 == 0 ? ' ' : '{';
        runs.push_back(run);
    }
    return encode::EncodeScreenImageLine(form, runs);
}

TEST(BindRoundTrip, RandomAreasDumpToASourceThatBindsToThemAgain) {
    // The seed is fixed, and the values are taken with % rather than from the library's
    // distributions, whose results may differ between implementations; a failing round can be
    // repeated.
    std::mt19937 random(20240601);
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Characters that mean something in a source or in the areas, so that short lines often hold
    // near-markup such as "{1" or "@". The length is given because the 26th byte is a zero, at
    // which a plain literal would end.
    const std::string markup("{}#x=*/123aF0@ ~\t\f\x06\x05\x10\x11\x03\x04\x01\x00\xB3\xFF\x7F\xE9\x1B", 31);
    for (int round = 0; round < 24; ++round) {
        encode::ManuscriptContent content;
        // Compression has a period of 2 and the permission one of 3, so the 24 rounds go through
        // their six combinations four times.
        content.phraseCompression = round % 2 == 0;
        content.outputPermission = static_cast<uint8_t>(round % 3);
        // The scheme stays within 0 to 18 and the margin within 0 to 79, as the dump reports
        // larger values as faults.
        content.schemeNumber = static_cast<uint8_t>(random() % 19);
        content.leftMargin = static_cast<uint8_t>(random() % 80);
        content.statusColour = static_cast<uint8_t>(random());
        content.highlight3Colour = static_cast<uint8_t>(random());
        content.menuBarColour = static_cast<uint8_t>(random());
        content.menuColourScheme = static_cast<uint8_t>(random());
        content.title = RandomText(random, all, random() % 31);
        for (size_t j = random() % 4; j > 0; --j)
            content.menuHeadings.push_back(RandomText(random, all, random() % 41));
        for (size_t i = random() % 11; i > 0; --i)
            content.infoLines.push_back(RandomText(random, all, random() % 59));
        for (int n = 0; n < 60; ++n) {
            if (random() % 4 == 0) {
                content.lines.push_back(
                    RandomPictureRow(random, random() % 2 ? ScreenImageForm::Esc : ScreenImageForm::Nul));
                continue;
            }
            std::string line = RandomText(random, markup, random() % 26);
            // A text line that begins with 00h or 1Bh would be taken for a picture row, so its
            // first byte is replaced.
            if (!line.empty() && (line[0] == 0x00 || line[0] == 0x1B)) line[0] = 'q';
            std::string encoded, error;
            ASSERT_TRUE(encode::EncodeTextLine(line, content.phraseCompression, encoded, error)) << error;
            content.lines.push_back(encoded);
        }
        for (uint16_t first = 1; first <= 60; first = static_cast<uint16_t>(first + 1 + random() % 9)) {
            content.sectionLines.push_back(first);
            // Titles belong to the first sections without a gap. Once a section goes untitled, the
            // title list is two or more short at each later one, the sizes no longer match, and no
            // more titles are added. A title has at least one byte.
            if (content.sectionTitles.size() + 1 == content.sectionLines.size() && random() % 5 != 0)
                content.sectionTitles.push_back(RandomText(random, all, 1 + random() % 40));
        }
        // The checks fail inside a helper shared by all rounds, so the trace adds the round to
        // their messages.
        SCOPED_TRACE("round " + std::to_string(round));
        DumpAndRebind(BuildAreas(content));
    }
}

}  // namespace
}  // namespace quire::test
