// The manuscript areas: the header fields as the viewer reads them, the line
// that ends the first chunk and the one that starts the second, and areas full
// of garbage that must never make a decoder read outside them.
#include <memory>

#include "manuscript_fixture.h"
#include "manuscript/phrases.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

TEST(Areas, HeaderFieldsReadBack) {
    encode::ManuscriptContent content = Content({Encoded("one"), Encoded("two"), Encoded("three")});
    content.leftMargin = 3;
    content.schemeNumber = 5;
    content.title = "A title";
    content.menuHeadings = {"First", "Second"};
    content.menuColourScheme = 2;
    content.sectionTitles = {"Start", "End"};
    content.sectionLines = {1, 3};
    content.infoLines = {"Info one", "Info two", "Info three"};
    content.outputPermission = 2;
    Load(content);
    EXPECT_EQ(LeftMargin(), 3);
    EXPECT_EQ(SchemeNumber(), 5);
    EXPECT_EQ(ManuscriptTitle(), "A title");
    EXPECT_EQ(MenuHeadingCount(), 2);
    EXPECT_EQ(MenuHeading(2), "Second");
    EXPECT_EQ(MenuColourScheme(), 2);
    EXPECT_EQ(SectionTitleCount(), 2);
    EXPECT_EQ(SectionTitle(2), "End");
    EXPECT_EQ(SectionCount(), 2);
    EXPECT_EQ(SectionFirstLine(2), 3);
    EXPECT_EQ(InfoLineCount(), 3);
    EXPECT_EQ(InfoLine(3), "Info three");
    EXPECT_EQ(OutputPermission(), 2);
    EXPECT_TRUE(PhraseCompression());
    EXPECT_EQ(LineCount(), 3);
    EXPECT_EQ(ChunkBoundary(), 3);
    EXPECT_EQ(MenuHeading(4), "");
    EXPECT_EQ(SectionTitle(57), "");
    EXPECT_EQ(InfoLine(0), "");
    EXPECT_EQ(SectionFirstLine(141), 0);
}

TEST(Areas, WorkingCopyChangesButNotTheAreas) {
    encode::ManuscriptContent content = Content({""});
    content.sectionTitles = {"Old"};
    content.sectionLines = {1};
    const std::vector<uint8_t> areas = BuildAreas(content);
    FreshStart(areas);
    SetSectionTitle(1, std::string(50, 'n'));
    SetSchemeNumber(9);
    SetMenuColourScheme(4);
    EXPECT_EQ(SectionTitle(1), std::string(40, 'n')) << "cut to its capacity";
    EXPECT_EQ(SchemeNumber(), 9);
    EXPECT_EQ(MenuColourScheme(), 4);
    EXPECT_EQ(Manuscript.areas[offset::SectionTitles], 3) << "the areas themselves stay as stored";
}

// Areas with the given header bytes and words patched in.
void LoadPatched(const std::vector<std::pair<size_t, uint8_t>>& bytes) {
    std::vector<uint8_t> areas = BuildAreas(Content({Encoded("line")}));
    for (const auto& [at, value] : bytes) areas[at] = value;
    FreshStart(areas);
}

TEST(Areas, CountsAndLengthsCutToTheirRoom) {
    LoadPatched({{offset::MenuHeadingCount, 200}, {offset::SectionTitleCount, 99}, {offset::SectionCount, 255},
                 {offset::InfoLineCount, 11}, {offset::ManuscriptTitle, 255}, {offset::MenuHeadings, 41},
                 {offset::SectionTitles, 255}, {offset::InfoLines + 59, 59}});
    EXPECT_EQ(MenuHeadingCount(), 3);
    EXPECT_EQ(SectionTitleCount(), 56);
    EXPECT_EQ(SectionCount(), 140);
    EXPECT_EQ(InfoLineCount(), 10);
    EXPECT_EQ(ManuscriptTitle().size(), 30u);
    EXPECT_EQ(MenuHeading(1).size(), 40u);
    EXPECT_EQ(SectionTitle(1).size(), 40u);
    EXPECT_EQ(InfoLine(2).size(), 58u);
}

TEST(Areas, LineCountReadWithinOneTo16800) {
    const std::vector<std::pair<uint16_t, uint16_t>> cases = {{0, 1}, {1, 1}, {16800, 16800}, {16801, 16800},
                                                              {65535, 16800}};
    for (const auto& [stored, read] : cases) {
        LoadPatched({{offset::LineCount, static_cast<uint8_t>(stored & 0xFF)},
                     {offset::LineCount + 1, static_cast<uint8_t>(stored >> 8)}});
        EXPECT_EQ(LineCount(), read) << "stored " << stored;
    }
}

TEST(Areas, ChunkBoundaryLine) {
    // 251 bytes a line with its carriage return: 257 lines fill the first chunk.
    std::vector<std::string> lines;
    for (int i = 1; i <= 300; ++i) lines.push_back(Encoded(std::to_string(1000 + i) + std::string(246, 'q')));
    const std::vector<uint8_t> areas = BuildAreas(Content(lines));
    FreshStart(areas);
    ASSERT_EQ(ChunkBoundary(), 257);
    EXPECT_EQ(HeaderWord(offset::ChunkTable + 2), 300) << "ChunkTable word 2";
    EXPECT_EQ(SelectChunk(257), 257);
    EXPECT_EQ(Manuscript.chunk, Manuscript.areas + HeaderSize);
    EXPECT_EQ(PlainLine(257, true).view().substr(0, 4), "1257");
    SelectChunk(258);
    EXPECT_EQ(Manuscript.chunk, Manuscript.areas + HeaderSize + ChunkSize);
    EXPECT_EQ(LineStart(258), 0);
    EXPECT_EQ(PlainLine(258, true).view().substr(0, 4), "1258");
    DrawLine(258, 1);
    EXPECT_EQ(RowText(1).substr(0, 4), "1258");
    EXPECT_EQ(PlainLine(300, true).view(), lines[299]);
}

TEST(Areas, EmbeddedAreasHoldOneEmptyLine) {
    UseManuscript(QuireManuscript);
    EXPECT_EQ(LineCount(), 1);
    EXPECT_EQ(ChunkBoundary(), 1);
    EXPECT_EQ(PlainLine(1, true).view(), "");
    EXPECT_EQ(Decoder.ScreenImageFlag, ScreenImageForm::None);
}

// Garbage areas in a heap block of exactly their size, so that a read outside
// them is caught by AddressSanitizer or valgrind.
struct GarbageAreas {
    std::unique_ptr<uint8_t[]> bytes{new uint8_t[AreasSize]};
    GarbageAreas(uint8_t header, uint8_t chunks) {
        std::fill(bytes.get(), bytes.get() + HeaderSize, header);
        std::fill(bytes.get() + HeaderSize, bytes.get() + AreasSize, chunks);
    }
};

// Decodes every line (and one above) in every way, at a few shifts.
void DecodeAllLines() {
    for (int shift : {0, 1, 255}) {
        Window.ColumnOffset = static_cast<uint8_t>(shift);
        for (int line = 1; line <= LineCount() + 1; ++line) {
            DrawLine(static_cast<uint16_t>(line), 1);
            PlainLine(static_cast<uint16_t>(line), true);
            PlainLine(static_cast<uint16_t>(line), false);
        }
    }
}

TEST(Areas, GarbageIsReadOnlyInsideTheAreas) {
    struct Garbage {
        const char* name;
        uint8_t header, chunks;
        bool phrases = false;
    };
    // Header FFh: 16,800 lines at offsets past the chunk, every count and
    // length at its top. Header FBh: 16,800 lines starting 5 bytes before the
    // chunk's end. Header 00h: one line at offset 0 of the second chunk, here
    // with chunk bytes that hold no carriage return at all.
    const std::vector<Garbage> cases = {
        {"offsets past the chunk", 0xFF, '\r'},
        {"offsets near the chunk's end", 0xFB, 'x'},
        {"text to the chunk's end", 0x00, 'a'},
        {"Tabs to the chunk's end", 0x00, '\t'},
        {"phrases to the chunk's end", 0x00, 0x7F, true},
        {"LiteralLine markers to the chunk's end", 0x00, 0x01, true},
        {"NUL form to the chunk's end", 0x00, 0x00},
        {"Esc form to the chunk's end", 0x00, 0x1B},
    };
    for (const Garbage& c : cases) {
        FreshStart({});
        GarbageAreas areas(c.header, c.chunks);
        areas.bytes[offset::PhraseCompression] = c.phrases ? 1 : areas.bytes[offset::PhraseCompression];
        UseManuscript(areas.bytes.get());
        DecodeAllLines();
        EXPECT_LE(ManuscriptTitle().size(), 30u) << c.name;
        EXPECT_LE(SectionTitleCount(), 56) << c.name;
        EXPECT_EQ(InfoLine(10).size(), c.header == 0 ? 0u : 58u) << c.name;
    }
}

TEST(Areas, UnclosedProgramPrefixAtTheChunkEnd) {
    FreshStart({});
    GarbageAreas areas(0x00, ' ');
    const std::string prefix = "[X";
    std::copy(prefix.begin(), prefix.end(), areas.bytes.get() + HeaderSize + ChunkSize);
    UseManuscript(areas.bytes.get());
    DrawLine(1, 1);
    EXPECT_EQ(RowText(1), Row("")) << "nothing after an unclosed [X is shown";
    EXPECT_EQ(PlainLine(1, true).view(), "[X" + std::string(253, ' '));
}

TEST(Areas, LineRunsToTheChunkEndWithoutACarriageReturn) {
    FreshStart({});
    GarbageAreas areas(0x00, ' ');
    // Header 0: line 1 lies in the second chunk; give it an offset 3 bytes before the end.
    const size_t start = ChunkSize - 3;
    areas.bytes[offset::LineTable] = static_cast<uint8_t>(start & 0xFF);
    areas.bytes[offset::LineTable + 1] = static_cast<uint8_t>(start >> 8);
    std::copy_n("xyz", 3, areas.bytes.get() + AreasSize - 3);
    UseManuscript(areas.bytes.get());
    EXPECT_EQ(PlainLine(1, true).view(), "xyz");
    DrawLine(1, 1);
    EXPECT_EQ(RowText(1), Row("xyz"));
}

}  // namespace
}  // namespace quire::test
