// The writing side of the manuscript: lines into their encoded bytes, a whole
// manuscript into the three areas, and the areas into a copy of the viewer.
// Used by quire-bind, by the build for the default manuscript and by the tests.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/decode.h"

namespace quire::encode {

// Encodes one text line (code page 437 bytes, colour codes, Tabs, "~", form
// feeds and prefixes as they stand). With phrases on it is the shortest
// encoding the PhraseTable allows, and a line holding bytes 7Fh to FEh (or
// starting with 01h) gets the LiteralLine marker. Returns false with error set
// for a byte no text line can hold (a carriage return, or a first byte that
// would make it a screen-image line).
bool EncodeTextLine(std::string_view text, bool phrases, std::string& encoded, std::string& error);

// Longest match first, left to right: the yardstick the shortest encoding is
// measured against.
std::string EncodeTextLineGreedy(std::string_view text);

struct ImageRun {
    uint8_t attribute = 0x07;  // not stored in the NUL form
    uint8_t character = ' ';
    uint8_t count = 1;
};

// A screen-image line: the form marker, then the runs, each item that would be
// 09h, 0Ah, 0Dh, 1Ah, 1Bh or 00h written as its escape 00h 00h d.
std::string EncodeScreenImageLine(ScreenImageForm form, std::span<const ImageRun> runs);

// Everything the areas hold, with the lines already encoded.
struct ManuscriptContent {
    uint8_t leftMargin = 0;
    uint8_t schemeNumber = 0;
    uint8_t statusColour = 0x70, normalColour = 0x07;
    uint8_t highlight1Colour = 0x0E, highlight2Colour = 0x0A, highlight3Colour = 0x0F;
    uint8_t menuColour = 0x07, menuBarColour = 0x70, menuColourScheme = 0;
    std::string title;
    std::vector<std::string> menuHeadings;
    std::vector<std::string> sectionTitles;
    std::vector<uint16_t> sectionLines;  // first line of each section, ascending
    std::vector<std::string> infoLines;
    uint8_t outputPermission = 0;
    bool phraseCompression = true;
    std::vector<std::string> lines;  // encoded, without their carriage returns
};

struct PackReport {
    size_t chunkBytes[2] = {0, 0};  // bytes used in each TextChunk
};

// How many of the encoded lines, from the first, the two text chunks hold
// (the limit on the number of lines aside).
size_t LinesThatFit(const std::vector<std::string>& lines);

// Packs the content into the 165,984 bytes of the areas. On a limit passed,
// returns false with error naming what is too big and by how much.
bool PackAreas(const ManuscriptContent& content, std::vector<uint8_t>& areas, PackReport& report,
               std::string& error);

// Writes the areas over the manuscript section (.quire.manuscript in ELF,
// .quire in PE, chosen by the file's magic) of an executable's bytes
// (name names it in messages); false when it has no such section.
bool WriteAreasIntoImage(std::span<uint8_t> executable, std::span<const uint8_t> areas,
                         const std::string& name, std::string& error);

// Copies the areas out of the manuscript section of an executable's bytes.
bool ReadAreasFromImage(std::span<const uint8_t> executable, const std::string& name,
                        std::vector<uint8_t>& areas, std::string& error);

// Copies the viewer executable to outputPath with the areas written over its
// manuscript section. The copy goes to a temporary file that is renamed
// at the end, and keeps the viewer's run bits.
bool BindIntoExecutable(const std::string& viewerPath, const std::string& outputPath,
                        std::span<const uint8_t> areas, std::string& error);

// Reads the areas back out of a bound viewer.
bool ReadAreasFromExecutable(const std::string& path, std::vector<uint8_t>& areas, std::string& error);

// Writes the file anew: the bytes go to a temporary file beside it with the
// mode bits, which is renamed over the path when complete; on failure the old
// file is as it was and no temporary file stays behind.
bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, std::string& error);

// Creates a new file of mode 0600 from the path, whose last six characters are
// XXXXXX and become its unique name, and records it as the temporary file in
// progress (there is one at a time). Returns its descriptor, or -1 with error.
int CreateTemporaryFile(std::string& path, std::string& error);

// Writes the bytes with the mode bits into a new temporary file made from the
// pattern (as CreateTemporaryFile), which stays the temporary file in progress;
// on failure it is removed.
bool WriteTemporaryFile(std::string& pattern, std::string_view bytes, mode_t mode, std::string& error);

// Renames the temporary file in progress to the path; it is then no longer temporary.
bool CommitTemporaryFile(const std::string& path, std::string& error);

// Removes the temporary file in progress, if any (from a signal handler:
// platform::RemoveTemporaryFileNow).
void DiscardTemporaryFile();

// "WHAT PATH: reason" for the last failed system call.
std::string SystemError(const std::string& what, const std::string& path);

}  // namespace quire::encode
