// Packing a whole manuscript into the three areas: the ManuscriptHeader byte for
// byte, and the encoded lines into the two TextChunks. Every limit passed is an
// error that names what is too big and by how much; nothing is cut.
#include <algorithm>
#include <cstring>
#include <utility>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/encode.h"
#include "manuscript/phrases.h"

namespace quire::encode {

namespace {

constexpr size_t PlainLineCapacity = 255;

// "too many WHAT (N, M over the limit of L)".
std::string TooMany(const std::string& what, size_t count, size_t limit) {
    return "too many " + what + " (" + std::to_string(count) + ", " + std::to_string(count - limit) +
           " over the limit of " + std::to_string(limit) + ")";
}

// "WHAT is too long (N characters, M over the limit of L)".
std::string TooLong(const std::string& what, size_t length, size_t limit) {
    return what + " is too long (" + std::to_string(length) + " characters, " +
           std::to_string(length - limit) + " over the limit of " + std::to_string(limit) + ")";
}

// Checks a list of strings against its room and each string against its capacity.
bool CheckStrings(const std::vector<std::string>& strings, size_t room, size_t capacity,
                  const std::string& what, const std::string& plural, std::string& error) {
    if (strings.size() > room) {
        error = TooMany(plural, strings.size(), room);
        return false;
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        if (strings[i].size() > capacity) {
            error = TooLong(what + " " + std::to_string(i + 1), strings[i].size(), capacity);
            return false;
        }
    }
    return true;
}

// Writes a word, least significant byte first.
void PutWord(std::vector<uint8_t>& areas, size_t at, uint16_t value) {
    areas[at] = static_cast<uint8_t>(value & 0xFF);
    areas[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Writes a length-prefixed string (its length already checked).
void PutString(std::vector<uint8_t>& areas, size_t at, std::string_view text) {
    areas[at] = static_cast<uint8_t>(text.size());
    std::memcpy(&areas[at + 1], text.data(), text.size());
}

// One item of a screen-image run in an encoded line, read as the decoders read it.
uint8_t ItemAt(std::string_view line, size_t& p) {
    const auto byte = [line](size_t i) {
        return i < line.size() ? static_cast<uint8_t>(line[i]) : CarriageReturn;
    };
    if (byte(p) != 0 || byte(p + 1) != 0) return byte(p++);
    p += 3;
    return EscapedValue(byte(p - 1));
}

// Characters of an encoded line's plain text with its colour codes kept: runs
// and phrases expanded, a Tab as 8. Nothing is cut.
size_t DecodedLength(std::string_view line, bool phraseCompression) {
    size_t length = 0;
    const uint8_t first = line.empty() ? CarriageReturn : static_cast<uint8_t>(line[0]);
    if (first == code::EscForm || first == code::NulForm) {
        for (size_t p = 1; p < line.size();) {
            if (first == code::EscForm) ItemAt(line, p);
            ItemAt(line, p);
            length += ItemAt(line, p);
        }
        return length;
    }
    const bool literal = phraseCompression && first == code::LiteralLine;
    const bool phrases = phraseCompression && !literal;
    for (size_t p = literal ? 1 : 0; p < line.size(); ++p) {
        const uint8_t c = static_cast<uint8_t>(line[p]);
        length += c == code::Tab ? 8 : phrases && IsPhraseCode(c) ? Phrase(c).size() : 1;
    }
    return length;
}

// Checks the section table: at most 140 sections, ascending, each within the
// lines, and no more titles than sections.
bool CheckSections(const ManuscriptContent& content, size_t lineCount, std::string& error) {
    const std::vector<uint16_t>& starts = content.sectionLines;
    if (starts.size() > MaxSections) {
        error = TooMany("sections", starts.size(), MaxSections);
        return false;
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        const std::string section =
            "section " + std::to_string(i + 1) + " starts at line " + std::to_string(starts[i]);
        if (starts[i] < 1 || starts[i] > lineCount) {
            error = section + ", outside lines 1 to " + std::to_string(lineCount);
            return false;
        }
        if (i > 0 && starts[i] <= starts[i - 1]) {
            error = section + ", not after section " + std::to_string(i) + " (line " +
                    std::to_string(starts[i - 1]) + ")";
            return false;
        }
    }
    if (content.sectionTitles.size() > starts.size()) {
        error = "more section titles (" + std::to_string(content.sectionTitles.size()) + ") than sections (" +
                std::to_string(starts.size()) + ")";
        return false;
    }
    return true;
}

// Checks every line: no carriage return inside, at most 255 characters decoded.
bool CheckLines(const ManuscriptContent& content, std::string& error) {
    for (size_t i = 0; i < content.lines.size(); ++i) {
        const std::string& line = content.lines[i];
        if (line.find(static_cast<char>(CarriageReturn)) != std::string::npos) {
            error = "line " + std::to_string(i + 1) + " holds a carriage return";
            return false;
        }
        const size_t length = DecodedLength(line, content.phraseCompression);
        if (length > PlainLineCapacity) {
            error = TooLong("line " + std::to_string(i + 1) + " after decoding", length, PlainLineCapacity);
            return false;
        }
    }
    return true;
}

// Checks every limit of the areas.
bool CheckLimits(const ManuscriptContent& content, std::string& error) {
    if (content.lines.size() > MaxLines) {
        error = TooMany("lines", content.lines.size(), MaxLines);
        return false;
    }
    const size_t lineCount = std::max<size_t>(content.lines.size(), 1);
    if (content.title.size() > TitleCapacity) {
        error = TooLong("the title", content.title.size(), TitleCapacity);
        return false;
    }
    return CheckStrings(content.menuHeadings, MaxMenuHeadings, HeadingCapacity, "menu heading",
                        "menu headings", error) &&
           CheckStrings(content.sectionTitles, MaxSectionTitles, SectionTitleCapacity, "section title",
                        "section titles", error) &&
           CheckSections(content, lineCount, error) &&
           CheckStrings(content.infoLines, MaxInfoLines, InfoLineCapacity, "info line", "info lines",
                        error) &&
           CheckLines(content, error);
}

// The chunk a line of need bytes (its line end included) goes into, after
// lines that took used bytes of each: the first until the next line does not
// fit, then the second; 2 when neither has room.
size_t ChunkFor(size_t need, size_t chunk, const size_t used[2]) {
    if (chunk == 0 && used[0] + need > ChunkSize) chunk = 1;
    return chunk == 1 && used[1] + need > ChunkSize ? 2 : chunk;
}

// Puts the lines into the chunks, as ChunkFor places them; sets the LineTable
// and the ChunkTable.
bool PackLines(const std::vector<std::string_view>& lines, std::vector<uint8_t>& areas, PackReport& report,
               std::string& error) {
    size_t chunk = 0;
    uint16_t lastOfFirst = static_cast<uint16_t>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t need = lines[i].size() + 1;
        const size_t next = ChunkFor(need, chunk, report.chunkBytes);
        if (chunk == 0 && next > 0) lastOfFirst = static_cast<uint16_t>(i);
        chunk = next;
        if (chunk == 2) {
            size_t over = 0;
            for (size_t j = i; j < lines.size(); ++j) over += lines[j].size() + 1;
            error = "the text does not fit into the two text chunks of " + std::to_string(ChunkSize) +
                    " bytes: lines " + std::to_string(i + 1) + " to " + std::to_string(lines.size()) + " (" +
                    std::to_string(over) + " bytes with their line ends) are over";
            return false;
        }
        const size_t at = HeaderSize + chunk * ChunkSize + report.chunkBytes[chunk];
        std::memcpy(&areas[at], lines[i].data(), lines[i].size());
        areas[at + lines[i].size()] = CarriageReturn;
        PutWord(areas, offset::LineTable + 2 * i, static_cast<uint16_t>(report.chunkBytes[chunk]));
        report.chunkBytes[chunk] += need;
    }
    PutWord(areas, offset::ChunkTable, lastOfFirst);
    PutWord(areas, offset::ChunkTable + 2, chunk == 1 ? static_cast<uint16_t>(lines.size()) : 0);
    PutWord(areas, offset::LineCount, static_cast<uint16_t>(lines.size()));
    return true;
}

// Writes a table of strings, capacity + 1 bytes apart.
void PutStrings(std::vector<uint8_t>& areas, size_t at, size_t capacity,
                const std::vector<std::string>& strings) {
    for (size_t i = 0; i < strings.size(); ++i) PutString(areas, at + i * (capacity + 1), strings[i]);
}

// Writes every header field but the line and chunk tables.
void PackHeader(const ManuscriptContent& content, std::vector<uint8_t>& areas) {
    const uint8_t bytes[] = {content.leftMargin,       content.schemeNumber,     content.statusColour,
                             content.normalColour,     content.highlight1Colour, content.highlight2Colour,
                             content.highlight3Colour, content.menuColour,       content.menuBarColour};
    std::memcpy(&areas[offset::LeftMargin], bytes, sizeof bytes);
    PutString(areas, offset::ManuscriptTitle, content.title);
    areas[offset::MenuHeadingCount] = static_cast<uint8_t>(content.menuHeadings.size());
    PutStrings(areas, offset::MenuHeadings, HeadingCapacity, content.menuHeadings);
    areas[offset::MenuColourScheme] = content.menuColourScheme;
    areas[offset::SectionTitleCount] = static_cast<uint8_t>(content.sectionTitles.size());
    PutStrings(areas, offset::SectionTitles, SectionTitleCapacity, content.sectionTitles);
    areas[offset::SectionCount] = static_cast<uint8_t>(content.sectionLines.size());
    for (size_t i = 0; i < content.sectionLines.size(); ++i)
        PutWord(areas, offset::SectionTable + 2 * i, content.sectionLines[i]);
    areas[offset::PhraseCompression] = content.phraseCompression ? 1 : 0;
    areas[offset::InfoLineCount] = static_cast<uint8_t>(content.infoLines.size());
    PutStrings(areas, offset::InfoLines, InfoLineCapacity, content.infoLines);
    areas[offset::OutputPermission] = content.outputPermission;
}

}  // namespace

// Counts the lines, from the first, that the chunks hold.
size_t LinesThatFit(const std::vector<std::string>& lines) {
    size_t used[2] = {0, 0};
    size_t chunk = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if ((chunk = ChunkFor(lines[i].size() + 1, chunk, used)) == 2) return i;
        used[chunk] += lines[i].size() + 1;
    }
    return lines.size();
}

// Packs the content into the areas; false with error on a limit passed.
bool PackAreas(const ManuscriptContent& content, std::vector<uint8_t>& areas, PackReport& report,
               std::string& error) {
    if (!CheckLimits(content, error)) return false;
    std::vector<std::string_view> lines(content.lines.begin(), content.lines.end());
    if (lines.empty()) lines.emplace_back("");  // a manuscript holds at least one line
    std::vector<uint8_t> packed(AreasSize, 0);
    std::fill(packed.begin() + HeaderSize, packed.end(), static_cast<uint8_t>(' '));
    report = {};
    if (!PackLines(lines, packed, report, error)) return false;
    PackHeader(content, packed);
    areas = std::move(packed);
    return true;
}

}  // namespace quire::encode
