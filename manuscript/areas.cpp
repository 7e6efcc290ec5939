// Access to the manuscript areas: the working copy of the header's first part, the
// choice of TextChunk for a line, and the header's fields. Every count is cut to
// its table's room and every string to its capacity, so no read leaves the areas.
#include "manuscript/areas.h"

#include <algorithm>
#include <cstring>

namespace quire {

ManuscriptState Manuscript;

namespace {

// Position of string i (from 1) of a table of strings of the given capacity.
size_t TableString(size_t first, int capacity, int i) {
    return first + static_cast<size_t>(i - 1) * static_cast<size_t>(capacity + 1);
}

// A count byte of the header, cut to the room of its table.
int CountAt(size_t at, int room) { return std::min<int>(HeaderByte(at), room); }

// Where header byte at is read: the working copy before the ChunkTable, the
// areas from there on.
const uint8_t* HeaderPlace(size_t at) {
    return at < ChangingHeaderSize ? &Manuscript.header[at] : &Manuscript.areas[at];
}

}  // namespace

// Makes the areas current: the header's first part is copied and the first
// TextChunk selected.
void UseManuscript(const uint8_t* areas) {
    Manuscript.areas = areas;
    std::memcpy(Manuscript.header.data(), areas, ChangingHeaderSize);
    Manuscript.chunk = areas + HeaderSize;
}

// Makes the TextChunk holding the line current; returns the line unchanged.
uint16_t SelectChunk(uint16_t line) {
    const size_t chunk = line <= ChunkBoundary() ? 0 : 1;
    Manuscript.chunk = Manuscript.areas + HeaderSize + chunk * ChunkSize;
    return line;
}

// The line's offset in its TextChunk; a line outside the LineTable's room reads
// as an offset past the chunk, that is as an empty line.
uint16_t LineStart(uint16_t line) {
    if (line < 1 || line > MaxLines) return 0xFFFF;
    return HeaderWord(offset::LineTable + 2 * static_cast<size_t>(line - 1));
}

// Byte of the header; 0 past its end.
uint8_t HeaderByte(size_t at) { return at < HeaderSize ? *HeaderPlace(at) : 0; }

// Word of the header, least significant byte first.
uint16_t HeaderWord(size_t at) { return static_cast<uint16_t>(HeaderByte(at) | HeaderByte(at + 1) << 8); }

// String of the header with its length cut to the capacity. Every string
// lies wholly before the ChunkTable or wholly after it.
std::string_view HeaderString(size_t at, int capacity) {
    const size_t end = at + 1 + static_cast<size_t>(capacity);
    if (end > HeaderSize || (at < ChangingHeaderSize && end > ChangingHeaderSize)) return {};
    const uint8_t* string = HeaderPlace(at);
    const size_t length = std::min<int>(string[0], capacity);
    return {reinterpret_cast<const char*>(string + 1), length};
}

// Stores a string into the header's working copy, cut to the capacity.
void SetHeaderString(size_t at, int capacity, std::string_view text) {
    if (at + 1 + static_cast<size_t>(capacity) > ChangingHeaderSize) return;
    const size_t length = std::min<size_t>(text.size(), static_cast<size_t>(capacity));
    Manuscript.header[at] = static_cast<uint8_t>(length);
    std::copy_n(text.data(), length, &Manuscript.header[at + 1]);
}

// Blank columns in front of every text line.
uint8_t LeftMargin() { return HeaderByte(offset::LeftMargin); }

// The author's colour scheme, stepped by Alt-C.
uint8_t SchemeNumber() { return HeaderByte(offset::SchemeNumber); }

// Changes the colour scheme in the working copy (Alt-C steps it).
void SetSchemeNumber(uint8_t scheme) { Manuscript.header[offset::SchemeNumber] = scheme; }

// The manuscript's title for the title row.
std::string_view ManuscriptTitle() { return HeaderString(offset::ManuscriptTitle, TitleCapacity); }

// Number of section menu headings, at most 3.
int MenuHeadingCount() { return CountAt(offset::MenuHeadingCount, MaxMenuHeadings); }

// Heading j of the section menu; empty outside 1 to 3.
std::string_view MenuHeading(int j) {
    if (j < 1 || j > MaxMenuHeadings) return {};
    return HeaderString(TableString(offset::MenuHeadings, HeadingCapacity, j), HeadingCapacity);
}

// Colours and ornament style of the section menu.
uint8_t MenuColourScheme() { return HeaderByte(offset::MenuColourScheme); }

// Changes the section menu's colour scheme in the working copy.
void SetMenuColourScheme(uint8_t scheme) { Manuscript.header[offset::MenuColourScheme] = scheme; }

// Number of section titles, at most 56.
int SectionTitleCount() { return CountAt(offset::SectionTitleCount, MaxSectionTitles); }

// Title i; empty outside 1 to 56.
std::string_view SectionTitle(int i) {
    if (i < 1 || i > MaxSectionTitles) return {};
    return HeaderString(TableString(offset::SectionTitles, SectionTitleCapacity, i), SectionTitleCapacity);
}

// Changes title i in the working copy, cut to 40 characters.
void SetSectionTitle(int i, std::string_view title) {
    if (i < 1 || i > MaxSectionTitles) return;
    SetHeaderString(TableString(offset::SectionTitles, SectionTitleCapacity, i), SectionTitleCapacity, title);
}

// ChunkTable word 1: the last line held by the first TextChunk.
uint16_t ChunkBoundary() { return HeaderWord(offset::ChunkTable); }

// Number of lines: a stored 0 reads as 1, anything above 16,800 as 16,800.
uint16_t LineCount() {
    const uint16_t count = HeaderWord(offset::LineCount);
    return std::clamp<uint16_t>(count, 1, MaxLines);
}

// Number of sections, at most 140.
int SectionCount() { return CountAt(offset::SectionCount, MaxSections); }

// SectionTable word i, the first line of section i; 0 outside 1 to 140.
uint16_t SectionFirstLine(int i) {
    if (i < 1 || i > MaxSections) return 0;
    return HeaderWord(offset::SectionTable + 2 * static_cast<size_t>(i - 1));
}

// True when the bytes 7Fh to FEh of text lines are phrase codes.
bool PhraseCompression() { return HeaderByte(offset::PhraseCompression) != 0; }

// Number of Info box lines, at most 10.
int InfoLineCount() { return CountAt(offset::InfoLineCount, MaxInfoLines); }

// Info line i; empty outside 1 to 10.
std::string_view InfoLine(int i) {
    if (i < 1 || i > MaxInfoLines) return {};
    return HeaderString(TableString(offset::InfoLines, InfoLineCapacity, i), InfoLineCapacity);
}

// 0 nothing, 1 printing, 2 printing and sending to a file.
uint8_t OutputPermission() { return HeaderByte(offset::OutputPermission); }

}  // namespace quire
