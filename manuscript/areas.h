// The three fixed areas of the manuscript, back to back: the ManuscriptHeader
// and two TextChunks. The viewer works on a copy of the header's first part,
// where the few bytes that change during a run lie, and reads the rest of the
// header and the chunks where they lie. Every read is kept inside the areas,
// whatever their bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quire {

inline constexpr size_t HeaderSize = 36960;
inline constexpr size_t ChunkSize = 64512;
inline constexpr size_t AreasSize = HeaderSize + 2 * ChunkSize;  // 165,984

inline constexpr int MaxLines = 16800;
inline constexpr int MaxSectionTitles = 56;
inline constexpr int MaxSections = 140;
inline constexpr int MaxInfoLines = 10;
inline constexpr int MaxMenuHeadings = 3;
inline constexpr int TitleCapacity = 30;
inline constexpr int HeadingCapacity = 40;
inline constexpr int SectionTitleCapacity = 40;
inline constexpr int InfoLineCapacity = 58;

// Offsets of the header fields.
namespace offset {
inline constexpr size_t LeftMargin = 1, SchemeNumber = 2;
inline constexpr size_t StatusColour1 = 3, NormalColour1 = 4, Highlight1Colour1 = 5;
inline constexpr size_t Highlight2Colour1 = 6, Highlight3Colour1 = 7;
inline constexpr size_t MenuColour1 = 8, MenuBarColour1 = 9;
inline constexpr size_t ManuscriptTitle = 10, MenuHeadingCount = 41, MenuHeadings = 42;
inline constexpr size_t MenuColourScheme = 165, SectionTitleCount = 166, SectionTitles = 167;
inline constexpr size_t ChunkTable = 2463, LineCount = 2477, LineTable = 2479;
inline constexpr size_t SectionCount = 36079, SectionTable = 36080;
inline constexpr size_t PhraseCompression = 36360, InfoLineCount = 36361, InfoLines = 36362;
inline constexpr size_t OutputPermission = 36952;
}  // namespace offset

inline constexpr uint8_t CarriageReturn = 0x0D;

// The header up to the ChunkTable: the colour schemes and the section titles,
// the only fields a run changes, end there. The tables beyond it are read in
// place, so their pages stay those of the executable's file.
inline constexpr size_t ChangingHeaderSize = offset::ChunkTable;

// The areas bound into the executable, in the ELF section .quire.manuscript.
extern "C" unsigned char QuireManuscript[AreasSize];

struct ManuscriptState {
    const uint8_t* areas = QuireManuscript;            // where the three areas are read from
    std::array<uint8_t, ChangingHeaderSize> header{};  // working copy of the header's first part
    const uint8_t* chunk = nullptr;                    // the current TextChunk
};
extern ManuscriptState Manuscript;

// Makes the areas current: the header's first part is copied and the first
// TextChunk selected.
void UseManuscript(const uint8_t* areas);

uint16_t SelectChunk(uint16_t line);
uint16_t LineStart(uint16_t line);

// Byte p of the current TextChunk; a carriage return past the chunk's end, so
// that a line runs at most to its chunk's end.
inline uint8_t ChunkByte(size_t p) { return p < ChunkSize ? Manuscript.chunk[p] : CarriageReturn; }

// Header fields, with every count cut to its table's room.
uint8_t HeaderByte(size_t at);
uint16_t HeaderWord(size_t at);
std::string_view HeaderString(size_t at, int capacity);
void SetHeaderString(size_t at, int capacity, std::string_view text);  // cut to capacity

uint8_t LeftMargin();
uint8_t SchemeNumber();
void SetSchemeNumber(uint8_t scheme);
std::string_view ManuscriptTitle();
int MenuHeadingCount();
std::string_view MenuHeading(int j);  // j from 1
uint8_t MenuColourScheme();
void SetMenuColourScheme(uint8_t scheme);
int SectionTitleCount();
std::string_view SectionTitle(int i);  // i from 1
void SetSectionTitle(int i, std::string_view title);
uint16_t ChunkBoundary();  // ChunkTable word 1: the last line of the first chunk
uint16_t LineCount();      // 1 to 16,800
int SectionCount();
uint16_t SectionFirstLine(int i);  // SectionTable word i, i from 1
bool PhraseCompression();
int InfoLineCount();
std::string_view InfoLine(int i);  // i from 1
uint8_t OutputPermission();

}  // namespace quire
