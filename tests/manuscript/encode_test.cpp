// The encoding side: text lines (shortest phrase form, LiteralLine marker,
// refused bytes), screen-image lines and their escapes, round trips through
// the decoders, and PackAreas with its layout and every limit.
#include <random>

#include "manuscript/phrases.h"
#include "manuscript_fixture.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

using encode::ImageRun;
using namespace std::string_literals;

TEST(EncodeTextLine, RefusedLines) {
    // Positions in the messages count from 1. The s suffix keeps the text after an embedded 00h,
    // where a plain literal would end. 00h and 1Bh are refused only as the first character, where
    // they would turn the line into a screen image; a later case encodes both inside a line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\rb", "carriage return at character 2"},
        {"\0abc"s, "first character is 00h"},
        {"\x1B" "abc", "first character is 1Bh"},
    };
    // The refusals must not depend on the phrase switch, so each line is tried with both settings.
    for (const bool phrases : {true, false}) {
        for (const auto& [text, message] : cases) {
            std::string encoded, error;
            EXPECT_FALSE(encode::EncodeTextLine(text, phrases, encoded, error)) << message << ", phrases " << phrases;
            EXPECT_NE(error.find(message), std::string::npos) << error << ", phrases " << phrases;
        }
    }
}

TEST(EncodeTextLine, LiteralLineMarker) {
    // With phrases on, 82h would be read as a phrase code, so the line gets the marker 01h and its
    // " the" stays spelled out. A text that starts with 01h needs the marker too, or its own first
    // byte would be taken for one: hence 01h twice. With phrases off neither needs a marker. FFh
    // does not call for one, so " will " beside it still shrinks to 7Fh.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"caf\x82 the", true, "\x01" "caf\x82 the"},  // no phrases in a LiteralLine
        {"\x01" "abc", true, "\x01\x01" "abc"},
        {"\x01" "abc", false, "\x01" "abc"},
        {"caf\x82", false, "caf\x82"},
        {"\xFF" " will ", true, "\xFF\x7F"},  // FFh is never a phrase code
        {"a\x1B" "b\0c"s, true, "a\x1B" "b\0c"s},
        {"", true, ""},
    };
    for (const auto& [text, phrases, expected] : cases) {
        std::string encoded, error;
        ASSERT_TRUE(encode::EncodeTextLine(text, phrases, encoded, error)) << error;
        EXPECT_EQ(encoded, expected) << "text \"" << text << "\" phrases " << phrases;
    }
}

TEST(EncodeTextLine, ShortestIsNeverLongerThanGreedy) {
    const std::string strictlyShorter = "  you";  // greedy: "  " y "ou"; shortest: ' ' " you"
    // Two bytes, a blank and 9Fh for " you", against three for greedy, which takes the double
    // blank first (EDh) and is left with y and DFh for "ou".
    EXPECT_EQ(Encoded(strictlyShorter), " \x9F");
    EXPECT_EQ(encode::EncodeTextLineGreedy(strictlyShorter), "\xEDy\xDF");

    const std::vector<std::string> pieces = {"the", " ", "  ", "thing", "ation", "you", "will", "here", "ever", "ing",
                                             "s of", "e to", ", and", "other", "x", ".", "er", "in", "is", "ou"};
    // A fixed seed, and plain remainders in place of a library distribution, give the same 500
    // texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int i = 0; i < 500; ++i) {
        // Pieces are added until 60 characters are reached. The longest piece has 5, so a text
        // ends with at most 64, well under the limit of 255. The pieces overlap in many ways,
        // which is where greedy and shortest choices part.
        std::string text;
        while (text.size() < 60) text += pieces[random() % pieces.size()];
        const std::string shortest = Encoded(text);
        EXPECT_LE(shortest.size(), encode::EncodeTextLineGreedy(text).size()) << text;
        // A short encoding is worth nothing if it decodes to something else, so the text is also
        // read back through the decoder.
        Load(Content({shortest}));
        EXPECT_EQ(PlainLine(1, true).view(), text);
    }
}

TEST(EncodeScreenImageLine, EscapedItems) {
    // An escaped byte becomes three: 00h 00h and a digit, here 0 for 00h, 1 for 09h, 2 for 0Ah, 3
    // for 0Dh, 4 for 1Ah and 5 for 1Bh. The count 20h needs no escape and appears as a blank. The
    // Nul form leaves the attributes out, so 1Bh, 09h and 4Fh are missing from the second result.
    // In the expected strings the digit stands in a literal of its own, since "\05" would be read
    // as one octal escape.
    const std::vector<ImageRun> runs = {{0x1B, 0x0D, 0x00}, {0x09, 0x0A, 0x1A}, {0x4F, 'x', 0x20}};
    EXPECT_EQ(encode::EncodeScreenImageLine(ScreenImageForm::Esc, runs),
              "\x1B" "\0\0" "5" "\0\0" "3" "\0\0" "0" "\0\0" "1" "\0\0" "2" "\0\0" "4" "\x4F" "x "s);
    EXPECT_EQ(encode::EncodeScreenImageLine(ScreenImageForm::Nul, runs),
              "\0" "\0\0" "3" "\0\0" "0" "\0\0" "2" "\0\0" "4" "x "s);
}

TEST(RoundTrip, TextLinesWithEveryByte) {
    // Every byte but the carriage return and the Tab (which comes back as 8
    // spaces), in two lines starting with ordinary characters: one short of
    // the 255 cut each.
    std::string low = "L", high = "H";
    // Splits the values at 80h: low becomes 127 characters with its L, high 129 with its H. The
    // leading letters keep 00h, 01h and 1Bh away from the first place, where they have a meaning
    // of their own.
    for (int c = 0; c < 256; ++c) {
        if (c == '\r' || c == '\t') continue;
        (c < 0x80 ? low : high) += static_cast<char>(c);
    }
    for (const bool phrases : {true, false}) {
        // The third text puts 01h in the first place in front of the upper half, so the marker and
        // bytes that look like phrase codes meet in one line.
        const std::vector<std::string> texts = {low, high, "\x01" + high.substr(1), "a\tb"};
        std::vector<std::string> lines;
        for (const std::string& text : texts) lines.push_back(Encoded(text, phrases));
        Load(Content(lines, phrases));
        // Only the first three texts come back unchanged; the one with the Tab is compared
        // separately below.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(PlainLine(static_cast<uint16_t>(i + 1), true).view(), texts[i]) << "line " << i + 1
                                                                                    << " phrases " << phrases;
        // The Tab gives 8 blanks wherever it stands. A move to the next multiple of 8 would give
        // only 7 after the a.
        EXPECT_EQ(PlainLine(4, true).view(), "a        b");
    }
}

TEST(RoundTrip, ScreenImageLinesWithEveryByte) {
    // Every value as attribute, character and count, in both forms.
    std::vector<ImageRun> runs;
    // Since 7 and 256 have no common factor, v * 7 modulo 256 takes each value from 0 to 255
    // exactly once: v = 37 gives 259, so 3. Attribute, character and count thus each run through
    // all values, in different orders.
    for (int v = 0; v < 256; ++v)
        runs.push_back({static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>((v * 7) % 256)});
    for (const ScreenImageForm form : {ScreenImageForm::Esc, ScreenImageForm::Nul}) {
        const std::string line = encode::EncodeScreenImageLine(form, runs);
        // A carriage return ends a line in the chunk, so one inside the encoded runs would cut the
        // image short.
        ASSERT_EQ(line.find('\r'), std::string::npos);
        // Too long decoded for PackAreas, so written into the chunk by hand.
        std::vector<uint8_t> areas = BuildAreas(Content({""}));
        // The areas were packed with one empty line. The image overwrites it from the start of the
        // first chunk and gets its own carriage return behind it.
        std::copy(line.begin(), line.end(), areas.begin() + HeaderSize);
        areas[HeaderSize + line.size()] = '\r';
        FreshStart(areas);
        // The chunk must be selected before ScreenImageTest and ReadRun, which are given offsets
        // into it and not line numbers.
        SelectChunk(1);
        ASSERT_EQ(ScreenImageTest(0), form);
        // Position 0 holds the form byte, so the first run starts at 1.
        size_t p = 1;
        // The Nul form stores no attribute, so this value has to be unchanged after each of its
        // runs. In the Esc form every run replaces it.
        Decoder.runAttribute = 0x07;
        for (const ImageRun& run : runs) {
            // ReadRun returns the position after the run it has read, which makes the order of
            // calls the order of the runs. One misread escape would shift everything after it.
            p = ReadRun(p);
            EXPECT_EQ(Decoder.runAttribute, form == ScreenImageForm::Esc ? run.attribute : 0x07);
            EXPECT_EQ(Decoder.runCharacter, run.character);
            EXPECT_EQ(Decoder.runCount, run.count);
        }
        EXPECT_EQ(ChunkByte(p), '\r') << "every run read, nothing left";
    }
}

TEST(RoundTrip, ScreenImageOnTheScreen) {
    // Together the runs cover 15 columns: 2 + 1 + 3 + 9. Three of the characters, 0Dh, 1Bh and
    // 00h, pass through the escapes.
    const std::vector<ImageRun> runs = {{0x1E, 0x0D, 2}, {0x00, 0x1B, 1}, {0x4F, 0x00, 3}, {0x71, 0xDB, 9}};
    Load(Content({encode::EncodeScreenImageLine(ScreenImageForm::Esc, runs)}));
    DrawLine(1, 1);
    // Runs on across the runs and is not reset, since each run starts where the one before ended.
    int column = 1;
    for (const ImageRun& run : runs) {
        for (int i = 0; i < run.count; ++i, ++column) {
            EXPECT_EQ(CharAt(column, 1), run.character) << "column " << column;
            EXPECT_EQ(AttributeAt(column, 1), run.attribute) << "column " << column;
        }
    }
    // As plain text the control characters turn into blanks, 2 + 1 + 3 = 6 of them, while the
    // screen above shows them as they are.
    EXPECT_EQ(PlainLine(1, true).view(), std::string(6, ' ') + std::string(9, '\xDB'));
}

TEST(PackAreas, HeaderByteForByte) {
    encode::ManuscriptContent content = Content({Encoded("first", false), "", Encoded("third", false)}, false, 4);
    content.schemeNumber = 6;
    content.statusColour = 0x31;
    content.normalColour = 0x32;
    content.highlight1Colour = 0x33;
    content.highlight2Colour = 0x34;
    content.highlight3Colour = 0x35;
    content.menuColour = 0x36;
    content.menuBarColour = 0x37;
    content.menuColourScheme = 0x38;
    content.title = "Title";
    content.menuHeadings = {"H1", "H2", "H3"};
    content.sectionTitles = {"S1", "S2"};
    content.sectionLines = {1, 3};
    content.infoLines = {"I1", "I2"};
    content.outputPermission = 1;
    encode::PackReport report;
    std::vector<uint8_t> a;
    std::string error;
    ASSERT_TRUE(encode::PackAreas(content, a, report, error)) << error;
    ASSERT_EQ(a.size(), AreasSize);
    const std::vector<std::pair<size_t, uint8_t>> bytes = {
        {0, 0},       {1, 4},       {2, 6},          {3, 0x31},       {4, 0x32},       {5, 0x33},   {6, 0x34},
        {7, 0x35},    {8, 0x36},    {9, 0x37},       {10, 5},         {11, 'T'},       {15, 'e'},   {16, 0},
        {41, 3},      {42, 2},      {43, 'H'},       {44, '1'},       {83, 2},         {85, '2'},   {124, 2},
        {126, '3'},   {165, 0x38},  {166, 2},        {167, 2},        {169, '1'},      {208, 2},    {210, '2'},
        {249, 0},     {2463, 3},    {2464, 0},       {2465, 0},       {2476, 0},       {2477, 3},   {2478, 0},
        {2479, 0},    {2480, 0},    {2481, 6},       {2482, 0},       {2483, 7},       {2484, 0},   {2485, 0},
        {36078, 0},   {36079, 2},   {36080, 1},      {36081, 0},      {36082, 3},      {36083, 0},  {36084, 0},
        {36360, 0},   {36361, 2},   {36362, 2},      {36363, 'I'},    {36364, '1'},    {36421, 2},  {36423, '2'},
        {36952, 1},   {36953, 0},   {36959, 0},      {HeaderSize, 'f'}, {HeaderSize + 5, '\r'}, {HeaderSize + 6, '\r'},
        {HeaderSize + 7, 't'}, {HeaderSize + 12, '\r'}, {HeaderSize + 13, ' '}, {AreasSize - 1, ' '},
        {HeaderSize + ChunkSize, ' '}};
    for (const auto& [at, value] : bytes) EXPECT_EQ(a[at], value) << "offset " << at;
    // Two lines of 5 characters and an empty one, each with its carriage return: 6 + 1 + 6 = 13.
    EXPECT_EQ(report.chunkBytes[0], 13u);
    EXPECT_EQ(report.chunkBytes[1], 0u);
    content.phraseCompression = true;
    ASSERT_TRUE(encode::PackAreas(content, a, report, error)) << error;
    EXPECT_EQ(a[offset::PhraseCompression], 1);
}

// Content without lines is no error: it packs as one line holding only its carriage return, so
// LineCount is 1 and not 0.
TEST(PackAreas, NoLinesStoresOneEmptyLine) {
    Load(Content({}));
    EXPECT_EQ(HeaderWord(offset::LineCount), 1);
    EXPECT_EQ(ChunkBoundary(), 1);
    EXPECT_EQ(Manuscript.areas[HeaderSize], '\r');
}

TEST(PackAreas, AtTheLimitsEverythingFits) {
    encode::ManuscriptContent content;
    // 16800 lines of 7 bytes make 117600 bytes.
    for (int i = 0; i < MaxLines; ++i) content.lines.push_back(std::string(6, 'z'));  // 7 bytes: both chunks
    content.title = std::string(30, 't');
    content.menuHeadings.assign(3, std::string(40, 'h'));
    content.sectionTitles.assign(56, std::string(40, 's'));
    for (int i = 1; i <= 140; ++i) content.sectionLines.push_back(static_cast<uint16_t>(i * 100));
    content.infoLines.assign(10, std::string(58, 'i'));
    // The longest line allowed, 255 characters, replaces the first one.
    content.lines[0] = std::string(255, 'w');
    std::vector<uint8_t> areas;
    encode::PackReport report;
    std::string error;
    ASSERT_TRUE(encode::PackAreas(content, areas, report, error)) << error;
    EXPECT_GT(report.chunkBytes[1], 0u);
    FreshStart(areas);
    EXPECT_EQ(LineCount(), MaxLines);
    // The second entry of the table holds the last line of chunk 2, which is here the last line of
    // the manuscript.
    EXPECT_EQ(HeaderWord(offset::ChunkTable + 2), MaxLines);
    EXPECT_EQ(PlainLine(MaxLines, true).view(), "zzzzzz");
    // ChunkBoundary is the last line of chunk 1, so this reads the first line of chunk 2, where a
    // wrong start would show.
    EXPECT_EQ(PlainLine(ChunkBoundary() + 1, true).view(), "zzzzzz");
    EXPECT_EQ(InfoLine(10), std::string(58, 'i'));
}

TEST(PackAreas, EveryLimitIsAnError) {
    // change is a plain function pointer. The lambdas convert to it because they capture nothing,
    // so a case cannot depend on anything but the content it is given.
    struct LimitCase {
        const char* name;
        void (*change)(encode::ManuscriptContent&);
        const char* message;
    };
    const std::vector<LimitCase> cases = {
        {"lines", [](auto& c) { c.lines.assign(16801, "x"); }, "too many lines (16801, 1 over the limit of 16800)"},
        {"chunks", [](auto& c) { c.lines.assign(505, std::string(255, 'x')); },
         "lines 505 to 505 (256 bytes with their line ends) are over"},
        {"title", [](auto& c) { c.title = std::string(31, 't'); },
         "the title is too long (31 characters, 1 over the limit of 30)"},
        {"headings", [](auto& c) { c.menuHeadings.assign(4, "h"); },
         "too many menu headings (4, 1 over the limit of 3)"},
        {"heading length", [](auto& c) { c.menuHeadings = {"h", std::string(42, 'h')}; },
         "menu heading 2 is too long (42 characters, 2 over the limit of 40)"},
        {"section titles",
         [](auto& c) {
             c.sectionTitles.assign(57, "s");
             // As many sections as titles, or the case would also break the rule that titles may
             // not outnumber sections.
             for (int i = 1; i <= 57; ++i) c.sectionLines.push_back(static_cast<uint16_t>(i));
         },
         "too many section titles (57, 1 over the limit of 56)"},
        {"section title length", [](auto& c) { c.sectionTitles = {std::string(41, 's')}; c.sectionLines = {1}; },
         "section title 1 is too long (41 characters, 1 over the limit of 40)"},
        {"sections",
         [](auto& c) {
             // 141 ascending starts, all inside the 200 lines, leave the number of sections as the
             // only thing wrong.
             for (int i = 1; i <= 141; ++i) c.sectionLines.push_back(static_cast<uint16_t>(i));
         },
         "too many sections (141, 1 over the limit of 140)"},
        {"section at line 0", [](auto& c) { c.sectionLines = {0}; }, "section 1 starts at line 0, outside lines 1 to 200"},
        {"section past the lines", [](auto& c) { c.sectionLines = {1, 201}; },
         "section 2 starts at line 201, outside lines 1 to 200"},
        {"sections not ascending", [](auto& c) { c.sectionLines = {5, 9, 9}; },
         "section 3 starts at line 9, not after section 2 (line 9)"},
        {"more titles than sections", [](auto& c) { c.sectionTitles = {"a", "b"}; c.sectionLines = {1}; },
         "more section titles (2) than sections (1)"},
        {"info lines", [](auto& c) { c.infoLines.assign(11, "i"); }, "too many info lines (11, 1 over the limit of 10)"},
        {"info line length", [](auto& c) { c.infoLines = {std::string(59, 'i')}; },
         "info line 1 is too long (59 characters, 1 over the limit of 58)"},
        {"decoded line length", [](auto& c) { c.lines[7] = std::string(32, '\t') + "ab"; },
         "line 8 after decoding is too long (258 characters, 3 over the limit of 255)"},
        {"decoded phrases", [](auto& c) { c.lines[0] = std::string(43, '\x7F'); },
         "line 1 after decoding is too long (258 characters, 3 over the limit of 255)"},
        {"decoded screen image", [](auto& c) { c.lines[0] = encode::EncodeScreenImageLine(ScreenImageForm::Nul, std::vector<ImageRun>{{0, 'x', 255}, {0, 'y', 1}}); },
         "line 1 after decoding is too long (256 characters, 1 over the limit of 255)"},
        {"carriage return in a line", [](auto& c) { c.lines[2] = "a\rb"; }, "line 3 holds a carriage return"},
    };
    for (const LimitCase& c : cases) {
        encode::ManuscriptContent content;
        // Each case starts from 200 short lines that break no limit; the section messages name
        // this 200 as the last line.
        content.lines.assign(200, "line");
        c.change(content);
        std::vector<uint8_t> areas;
        encode::PackReport report;
        std::string error;
        EXPECT_FALSE(encode::PackAreas(content, areas, report, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // A refused content must leave the output vector empty, so a caller cannot go on with
        // half-packed areas.
        EXPECT_TRUE(areas.empty()) << c.name << ": nothing packed";
    }
}

}  // namespace
}  // namespace quire::test
