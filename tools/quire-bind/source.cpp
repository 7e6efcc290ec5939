// Reading an author's source text into encoded manuscript content. One pass
// over the source lines sorts them into directives, text lines and picture
// rows; text lines are encoded at the end, once the compression setting is
// known. Every fault, and every limit passed, is a message naming its place.
#include "tools/quire-bind/source.h"

#include <regex.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "platform/cp437.h"
#include "tools/quire-bind/markup.h"

namespace quire::bind {

namespace {

constexpr size_t MaxDecodedLength = 255;
constexpr unsigned MaxLeftMargin = 79;
constexpr unsigned MaxSchemeNumber = 18;
constexpr unsigned MaxOutputPermission = 2;

enum class Directive {
    Title,
    Scheme,
    Colours,
    MenuHeading,
    MenuScheme,
    MenuColours,
    Section,
    Info,
    Output,
    Margin,
    Compression,
    Picture,
    End,
    Comment,
    Fold,
    KeepTabs
};

struct DirectiveName {
    std::string_view name;
    Directive directive;
    bool once;  // may be given only once
};

constexpr DirectiveName Directives[] = {
    {"title", Directive::Title, true},
    {"scheme", Directive::Scheme, true},
    {"colours", Directive::Colours, true},
    {"menu-heading", Directive::MenuHeading, false},
    {"menu-scheme", Directive::MenuScheme, true},
    {"menu-colours", Directive::MenuColours, true},
    {"section", Directive::Section, false},
    {"info", Directive::Info, false},
    {"output", Directive::Output, true},
    {"margin", Directive::Margin, true},
    {"compression", Directive::Compression, true},
    {"picture", Directive::Picture, false},
    {"end", Directive::End, false},
    {"comment", Directive::Comment, false},
    {"fold", Directive::Fold, true},
    {"keep-tabs", Directive::KeepTabs, true},
};

// A line of the manuscript as the source gives it.
struct ManuscriptLine {
    bool picture = false;
    std::string bytes;  // a text line's bytes, or a picture row already encoded
    int sourceLine = 0;
};

// Everything one ReadSource call keeps while it goes through the source.
struct SourceReader {
    const SourceOptions* options = nullptr;
    BoundSource* result = nullptr;
    int lineNumber = 0;                 // the source line being read
    std::string_view line;              // and its text
    std::vector<ManuscriptLine> lines;  // at most MaxLines: a source with more cannot bind
    size_t lineCount = 0;               // the manuscript's lines, also those past MaxLines
    std::vector<int> titleAt, sectionAt, infoAt, headingAt;  // source lines, for the limits
    size_t pendingSections = 0;                              // sections that wait for their first line
    bool untitledSection = false;
    std::vector<std::pair<std::string_view, int>> givenAt;  // once-only directives seen
    bool inPicture = false;
    ScreenImageForm pictureForm = ScreenImageForm::Nul;
    uint8_t pictureAttribute = 0x07;
    int pictureLine = 0;
    bool fold = false, keepTabs = false;  // from the options or the directives: stand-ins are put
    std::optional<regex_t> sectionsFrom;
};

// The column a Tab of a text line stands at as the reader sees the line: a
// hidden prefix, colour codes and "~" take no column, a kept Tab 8.
struct TabColumn {
    size_t column = 0;
    bool hidden = false;  // inside the "[X...]" of a program line
    size_t dropped = 0;   // bytes past the longest line, counted for the message but not kept
};

// Records a fault: its message while fewer than ErrorsKept are kept, its count always.
void AddError(BoundSource& result, std::string message) {
    if (result.errors.size() < ErrorsKept) result.errors.push_back(std::move(message));
    ++result.errorCount;
}

// The column in the outside text of a column of a source line made from it:
// each token written for one character ("{{}", "{#9}") was one character there,
// and a doubled leading "@" one "@".
int OutsideColumn(std::string_view line, int column) {
    int outside = line.starts_with("@@") ? 0 : 1;
    for (int at = 1; at < column && !line.empty(); ++outside) {
        const Token token = ReadToken(line);
        size_t length = token.kind != TokenKind::None ? token.length : 1;
        while (token.kind == TokenKind::None && length < line.size() && (line[length] & 0xC0) == 0x80)
            ++length;
        at += token.kind != TokenKind::None ? static_cast<int>(length) : 1;
        line.remove_prefix(length);
    }
    return outside;
}

// "file:line:column" for a column of the current source line (0: the whole
// line), in the outside text's own lines when the source was made from one.
std::string Place(const SourceReader& reader, int column) {
    const std::vector<OriginRun>& origins = reader.options->origins;
    int line = reader.lineNumber;
    const auto run = std::upper_bound(origins.begin(), origins.end(), line,
                                      [](int n, const OriginRun& r) { return n < r.from; });
    if (run != origins.begin()) {
        const OriginRun& origin = *(run - 1);
        line = origin.origin.line + (line - origin.from);
        if (column > 0) column = origin.origin.column + OutsideColumn(reader.line, column) - 1;
    }
    std::string place = reader.options->fileName + ":" + std::to_string(line);
    if (column > 0) place.append(":").append(std::to_string(column));
    return place;
}

// Records a fault at a column of the current source line (0: the whole line).
bool Fail(SourceReader& reader, int column, const std::string& message) {
    AddError(*reader.result, Place(reader, column) + ": " + message);
    return false;
}

// "5 over the 30 allowed" for a length or count that passed its limit.
std::string OverLimit(size_t size, size_t allowed) {
    return CountText(size - allowed) + " over the " + CountText(allowed) + " allowed";
}

// Records a warning at the current source line: the source binds, but not
// quite as written.
void Warn(SourceReader& reader, const std::string& message) {
    reader.result->warnings.push_back(Place(reader, 0) + ": " + message);
}

// Cuts a header string (code page 437 bytes) that is longer than its capacity
// at its last blank within it, or at the capacity when one word fills it, and
// warns with what is left.
void CutToFit(SourceReader& reader, std::string& bytes, size_t capacity, const std::string& what) {
    if (bytes.size() <= capacity) return;
    const size_t length = bytes.size();
    const size_t blank = bytes.find_last_of(' ', capacity);
    const size_t kept = bytes.find_last_not_of(' ', blank == std::string::npos ? capacity - 1 : blank);
    bytes.resize(blank == std::string::npos || kept == std::string::npos ? capacity : kept + 1);
    std::string shown;
    for (char c : bytes) platform::AppendUtf8(shown, platform::Cp437Glyphs[static_cast<uint8_t>(c)]);
    Warn(reader, what + " is " + CountText(length) + " characters, " + OverLimit(length, capacity) +
                     ": cut to \"" + QuotedSource(shown, SIZE_MAX) + "\"");
}

// Reports a character that cannot be bound; true when the item is one.
bool IsBadCharacter(SourceReader& reader, const SourceItem& item) {
    if (item.kind != ItemKind::Unmapped && item.kind != ItemKind::NotUtf8) return false;
    if (reader.result->errors.size() < ErrorsKept)
        Fail(reader, item.column, BadCharacterMessage(item));
    else
        ++reader.result->errorCount;  // no message to build for a binary file's every byte
    return true;
}

// Starts reading a line's items, folding when the source asks for it.
ItemReader ReadItems(SourceReader& reader, std::string_view line, size_t start) {
    return ReadItemsFrom(line, start, reader.fold ? &reader.result->folding : nullptr);
}

// Moves the Tab column past the byte just added to the line's bytes.
void Advance(TabColumn& at, const std::string& bytes) {
    const auto c = static_cast<uint8_t>(bytes.back());
    if (at.hidden) {
        if (c == ']') {
            at.hidden = false;
            at.column = 0;
        }
    } else if (bytes.size() == 2 && bytes == "[X") {
        at.hidden = true;
    } else if (bytes.size() == 3 && bytes == "-C-") {
        at.column = 0;
    } else {
        at.column += IsColourCode(c) || c == code::PageMark ? 0 : c == code::Tab ? 8 : 1;
    }
}

// The matcher's own words for a fault.
std::string RegexError(const regex_t& expression, int fault) {
    char text[256];
    regerror(fault, &expression, text, sizeof text);
    return text;
}

// "byte 03h" for a message.
std::string ByteName(unsigned byte) {
    char text[16];
    std::snprintf(text, sizeof text, "byte %02Xh", byte);
    return text;
}

// Why a character (not written by number) cannot stand in a text line, or empty.
std::string TextLineMeaning(unsigned byte) {
    if (IsColourCode(static_cast<uint8_t>(byte))) {
        const bool on = IsHighlightOnCode(static_cast<uint8_t>(byte));
        const std::string highlight = std::to_string(HighlightOfCode(static_cast<uint8_t>(byte)));
        return "switches highlight " + highlight + (on ? " on" : " off") + " in a text line: write {" +
               (on ? "" : "/") + highlight + "} for that; the character itself can be shown in a picture";
    }
    if (byte == code::Tab) return "a Tab in a text line; the character itself can be shown in a picture";
    if (byte == code::FormFeed)
        return "a form feed in a text line; the character itself can be shown in a picture";
    if (byte == CarriageReturn)
        return "a carriage return, which no text line can hold; it can be in a picture";
    return {};
}

// Reads the next item of a line. A number past 255 is a fault of its own, and
// the line is read on after it, so that every fault of the line is reported.
bool NextSourceItem(SourceReader& reader, ItemReader& items, SourceItem& item, bool& good) {
    std::string error;
    while (!NextItem(items, item, error)) {
        if (error.empty()) return false;
        good = Fail(reader, item.column, error);
        error.clear();
    }
    return true;
}

// Reads a header string (a title, heading or Info line) from a byte position.
bool ReadString(SourceReader& reader, std::string_view line, size_t start, std::string& bytes) {
    ItemReader items = ReadItems(reader, line, start);
    SourceItem item;
    bool good = true;
    while (NextSourceItem(reader, items, item, good)) {
        if (IsBadCharacter(reader, item)) {
            good = false;
        } else if (item.kind == ItemKind::Control) {
            good = Fail(reader, item.column,
                        "control character " + ByteName(item.value) +
                            " in a title, heading or Info line: write {#" + std::to_string(item.value) +
                            "} if that byte is meant");
        } else if (item.kind != ItemKind::Character) {
            good =
                Fail(reader, item.column, "only characters and {#N} can be in a title, heading or Info line");
        } else {
            bytes += static_cast<char>(item.value);
        }
    }
    return good;
}

// Reads a header string and checks it against its capacity.
bool ReadLimitedString(SourceReader& reader, std::string_view line, size_t start, int capacity,
                       const char* what, std::string& bytes) {
    if (!ReadString(reader, line, start, bytes)) return false;
    CutToFit(reader, bytes, static_cast<size_t>(capacity), what);
    return true;
}

// Reads one string of a header list (a menu heading or an Info line) into the
// list while it has room (those past it are only counted), and notes the
// source line it came from for the list's limit.
void AddListedString(SourceReader& reader, std::string_view line, size_t start, int capacity, int room,
                     const char* what, std::vector<std::string>& strings, std::vector<int>& givenAt) {
    std::string text;
    ReadLimitedString(reader, line, start, capacity, what, text);
    if (strings.size() < static_cast<size_t>(room)) strings.push_back(std::move(text));
    givenAt.push_back(reader.lineNumber);
}

// Adds one byte to a text line and moves the Tab column past it. A line that
// is already too long only counts its further bytes, so that no source line
// of Tabs takes eight times its size in memory.
void AddTextByte(std::string& bytes, TabColumn& at, uint8_t byte) {
    if (bytes.size() > MaxDecodedLength) {
        ++at.dropped;
        return;
    }
    bytes += static_cast<char>(byte);
    Advance(at, bytes);
}

// Adds a Tab to a text line: spaces up to the next multiple of 8 columns, or
// the Tab byte itself where Tabs are kept or inside a program line's hidden part.
void AddTab(SourceReader& reader, std::string& bytes, TabColumn& at, size_t& tabs) {
    if (reader.keepTabs || at.hidden) {
        ++tabs;
        AddTextByte(bytes, at, code::Tab);
        return;
    }
    for (size_t spaces = 8 - at.column % 8; spaces > 0; --spaces) AddTextByte(bytes, at, ' ');
}

// Reads a text line (from a byte position) into its bytes, colour codes included.
bool ReadTextLine(SourceReader& reader, std::string_view line, size_t start, std::string& bytes) {
    ItemReader items = ReadItems(reader, line, start);
    SourceItem item;
    size_t tabs = 0;
    TabColumn at;
    bool good = true;
    while (NextSourceItem(reader, items, item, good)) {
        switch (item.kind) {
            case ItemKind::HighlightOn:
            case ItemKind::HighlightOff:
                AddTextByte(bytes, at, HighlightCode(item.kind == ItemKind::HighlightOn, item.value));
                break;
            case ItemKind::Control:
                if (item.value == CarriageReturn) {  // {#13} would be no better
                    good = Fail(reader, item.column,
                                ByteName(item.value) + " is " + TextLineMeaning(item.value) +
                                    " (lines end in LF or CR LF)");
                } else if (item.value != code::Tab && item.value != code::FormFeed) {
                    good = Fail(reader, item.column,
                                "control character " + ByteName(item.value) + " in a text line: write {#" +
                                    std::to_string(item.value) + "} if that byte is meant");
                } else if (item.value == code::Tab) {
                    AddTab(reader, bytes, at, tabs);
                } else {
                    AddTextByte(bytes, at, code::FormFeed);
                }
                break;
            case ItemKind::Character:
                if (item.value == CarriageReturn) {
                    good = Fail(reader, item.column,
                                ByteName(item.value) + " is " + TextLineMeaning(item.value));
                    break;
                }
                if (!item.byNumber && !TextLineMeaning(item.value).empty()) {
                    std::string glyph;
                    platform::AppendUtf8(glyph, platform::Cp437Glyphs[item.value]);
                    good = Fail(reader, item.column,
                                "the character '" + glyph + "' is " + ByteName(item.value) + ", which " +
                                    (IsColourCode(static_cast<uint8_t>(item.value)) ? "" : "is ") +
                                    TextLineMeaning(item.value));
                    break;
                }
                tabs += item.value == code::Tab;
                AddTextByte(bytes, at, static_cast<uint8_t>(item.value));
                break;
            case ItemKind::Attribute:
            case ItemKind::Count:
                good = Fail(reader, item.column, "{=HH} and {*N} belong in a picture row");
                break;
            case ItemKind::Unmapped:
            case ItemKind::NotUtf8: good = !IsBadCharacter(reader, item); break;
        }
    }
    if (!good) return false;
    if (!bytes.empty() && (bytes[0] == code::NulForm || bytes[0] == code::EscForm)) {
        return Fail(reader, 0,
                    "a text line cannot begin with " + ByteName(static_cast<uint8_t>(bytes[0])) +
                        ": it would be read as a picture row");
    }
    const size_t decoded = bytes.size() + at.dropped + 7 * tabs;
    if (decoded > MaxDecodedLength) {
        return Fail(reader, 0,
                    "the line is " + CountText(decoded) +
                        " characters long after decoding (a kept Tab counts 8), " +
                        OverLimit(decoded, MaxDecodedLength));
    }
    if (bytes.starts_with("[X") && bytes.find(']', 2) == std::string::npos)
        return Fail(reader, 0, "a program line ([X...) needs its closing \"]\"");
    return true;
}

// Reads a picture row (from a byte position) into an encoded screen-image line.
bool ReadPictureRow(SourceReader& reader, std::string_view line, size_t start, std::string& encoded) {
    struct Cell {
        uint8_t attribute, character;
        int count;  // -1: written bare, one cell that may join its like
    };
    std::vector<Cell> cells;  // while the row is no wider than a line: a wider one is only measured
    uint8_t attribute = reader.pictureAttribute;
    size_t width = 0;
    bool repeatable = false, stored = false;  // the last item is a character, and it is in cells
    ItemReader items = ReadItems(reader, line, start);
    SourceItem item;
    bool good = true;
    while (NextSourceItem(reader, items, item, good)) {
        switch (item.kind) {
            case ItemKind::Character:
                repeatable = true;
                stored = width++ < MaxDecodedLength;
                if (stored) cells.push_back({attribute, static_cast<uint8_t>(item.value), -1});
                break;
            case ItemKind::Control:
                good = Fail(reader, item.column,
                            "control character " + ByteName(item.value) + " in a picture row: write {#" +
                                std::to_string(item.value) + "} for that byte");
                break;
            case ItemKind::HighlightOn:
            case ItemKind::HighlightOff:
                good = Fail(reader, item.column,
                            "highlights do not apply in a picture: colour its cells with {=HH}");
                break;
            case ItemKind::Attribute:
                if (reader.pictureForm == ScreenImageForm::Nul) {
                    good = Fail(reader, item.column,
                                "this picture is drawn in the normal colour: give @picture an attribute "
                                "(such as @picture 07) to colour its cells");
                }
                attribute = static_cast<uint8_t>(item.value);
                break;
            case ItemKind::Count:
                if (!repeatable) {
                    good = Fail(reader, item.column,
                                "{*N} repeats the one character before it, and there is none");
                    break;
                }
                repeatable = false;
                width = width + item.value - 1;  // the character counted one cell
                if (stored) cells.back().count = static_cast<int>(item.value);
                break;
            case ItemKind::Unmapped:
            case ItemKind::NotUtf8: good = !IsBadCharacter(reader, item); break;
        }
    }
    if (!good) return false;
    std::vector<encode::ImageRun> runs;
    bool lastBare = false;
    for (const Cell& cell : cells) {
        const bool bare = cell.count < 0;
        if (bare && lastBare && runs.back().character == cell.character &&
            runs.back().attribute == cell.attribute && runs.back().count < 255) {
            ++runs.back().count;
        } else {
            runs.push_back({cell.attribute, cell.character, static_cast<uint8_t>(bare ? 1 : cell.count)});
        }
        lastBare = bare;
    }
    if (width > MaxDecodedLength) {
        return Fail(reader, 0,
                    "the picture row is " + CountText(width) + " characters wide, " +
                        OverLimit(width, MaxDecodedLength));
    }
    encoded = encode::EncodeScreenImageLine(reader.pictureForm, runs);
    return true;
}

// Adds a line to the manuscript (lines past the limit are only counted, so that
// no source of many short lines takes memory beyond its size); the sections
// waiting for a line begin at it.
void AddManuscriptLine(SourceReader& reader, bool picture, std::string bytes) {
    if (++reader.lineCount <= MaxLines)
        reader.lines.push_back({picture, std::move(bytes), reader.lineNumber});
    const auto number = static_cast<uint16_t>(std::min<size_t>(reader.lineCount, 0xFFFF));
    auto& sectionLines = reader.result->content.sectionLines;
    std::fill(sectionLines.end() - static_cast<long>(reader.pendingSections), sectionLines.end(), number);
    reader.pendingSections = 0;
}

// Starts a section at the next manuscript line; the section before it must have a line.
void AddSection(SourceReader& reader, std::string title, bool titled) {
    if (reader.pendingSections > 0) {
        const int current = reader.lineNumber;
        reader.lineNumber = reader.sectionAt.back();
        Fail(reader, 0,
             "the section that begins here has no line of its own before the next one (line " +
                 std::to_string(current) + ")");
        reader.lineNumber = current;
        return;
    }
    if (titled && reader.untitledSection) {
        Fail(reader, 0,
             "a section with a title cannot follow one without: title i names section i, so the "
             "untitled sections come last");
        return;
    }
    reader.untitledSection = !titled;
    if (titled) {
        // Titles past the limit are only counted.
        if (reader.titleAt.size() < static_cast<size_t>(MaxSectionTitles))
            reader.result->content.sectionTitles.push_back(std::move(title));
        reader.titleAt.push_back(reader.lineNumber);
    }
    reader.result->content.sectionLines.push_back(0);
    reader.sectionAt.push_back(reader.lineNumber);
    ++reader.pendingSections;
}

// Reads the numbers of a directive's argument, decimal or hexadecimal (with an
// optional "h"), exactly count of them, each at most max.
bool ReadNumbers(SourceReader& reader, std::string_view argument, int column, int base, size_t count,
                 unsigned max, std::vector<unsigned>& values) {
    size_t i = 0;
    while (i < argument.size()) {
        if (argument[i] == ' ') {
            ++i;
            continue;
        }
        const size_t begin = i;
        while (i < argument.size() && argument[i] != ' ') ++i;
        std::string_view word = argument.substr(begin, i - begin);
        if (base == 16 && word.size() > 1 && (word.back() == 'h' || word.back() == 'H'))
            word.remove_suffix(1);
        unsigned value = 0;
        bool good = !word.empty() && word.size() <= 5;
        for (char c : word) {
            const int hex = HexDigit(c);
            const int digit = hex < base ? hex : -1;
            good = good && digit >= 0;
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(std::max(digit, 0));
        }
        const int at = column + static_cast<int>(begin);
        if (!good) {
            return Fail(reader, at,
                        "\"" + QuotedSource(argument.substr(begin, i - begin)) + "\" is not a " +
                            (base == 16 ? "hexadecimal" : "decimal") + " number");
        }
        if (value > max) {
            char limit[16];
            std::snprintf(limit, sizeof limit, base == 16 ? "%02Xh" : "%u", max);
            return Fail(reader, at,
                        QuotedSource(argument.substr(begin, i - begin)) + " is above " + limit +
                            ", the largest allowed here");
        }
        values.push_back(value);
    }
    if (values.size() == count) return true;
    return Fail(reader, column,
                "this directive takes " + std::to_string(count) + (count == 1 ? " number" : " numbers") +
                    ", not " + std::to_string(values.size()));
}

// Reads a directive that takes numbers into the content's bytes.
void ReadByteDirective(SourceReader& reader, std::string_view argument, int column, int base, unsigned max,
                       std::initializer_list<uint8_t*> fields) {
    std::vector<unsigned> values;
    if (!ReadNumbers(reader, argument, column, base, fields.size(), max, values)) return;
    size_t k = 0;
    for (uint8_t* field : fields) *field = static_cast<uint8_t>(values[k++]);
}

// True, and a fault recorded, when a once-only directive was given before.
bool GivenBefore(SourceReader& reader, std::string_view name) {
    for (const auto& [seen, line] : reader.givenAt) {
        if (seen == name) {
            Fail(reader, 1,
                 std::string("@").append(name) + " is given a second time; the first is on line " +
                     std::to_string(line));
            return true;
        }
    }
    reader.givenAt.emplace_back(name, reader.lineNumber);
    return false;
}

// Reads one directive line ("@name argument").
void ReadDirective(SourceReader& reader, std::string_view line) {
    size_t end = 1;
    while (end < line.size() && ((line[end] >= 'a' && line[end] <= 'z') || line[end] == '-')) ++end;
    const std::string_view name = line.substr(1, end - 1);
    const DirectiveName* found = nullptr;
    for (const DirectiveName& directive : Directives)
        if (directive.name == name) found = &directive;
    if (found == nullptr || (end < line.size() && line[end] != ' ')) {
        Fail(reader, 1,
             "unknown directive \"" + QuotedSource(line.substr(0, line.find(' '))) +
                 "\" (a text line that begins with \"@\" is written \"@@\")");
        return;
    }
    if (found->once && GivenBefore(reader, name)) return;
    const size_t start = std::min(end + 1, line.size());
    const std::string_view argument = line.substr(start);
    const int column = static_cast<int>(start) + 1;
    encode::ManuscriptContent& content = reader.result->content;
    switch (found->directive) {
        case Directive::Title:
            content.title.clear();
            ReadLimitedString(reader, line, start, TitleCapacity, "the title", content.title);
            break;
        case Directive::Scheme:
            ReadByteDirective(reader, argument, column, 10, MaxSchemeNumber, {&content.schemeNumber});
            break;
        case Directive::Colours:
            ReadByteDirective(reader, argument, column, 16, 0xFF,
                              {&content.statusColour, &content.normalColour, &content.highlight1Colour,
                               &content.highlight2Colour, &content.highlight3Colour});
            break;
        case Directive::MenuHeading:
            AddListedString(reader, line, start, HeadingCapacity, MaxMenuHeadings, "the menu heading",
                            content.menuHeadings, reader.headingAt);
            break;
        case Directive::MenuScheme:
            ReadByteDirective(reader, argument, column, 10, 0xFF, {&content.menuColourScheme});
            break;
        case Directive::MenuColours:
            ReadByteDirective(reader, argument, column, 16, 0xFF,
                              {&content.menuColour, &content.menuBarColour});
            break;
        case Directive::Section: {
            std::string title;
            ReadLimitedString(reader, line, start, SectionTitleCapacity, "the section title", title);
            AddSection(reader, title, !argument.empty());
            break;
        }
        case Directive::Info:
            AddListedString(reader, line, start, InfoLineCapacity, MaxInfoLines, "the Info line",
                            content.infoLines, reader.infoAt);
            break;
        case Directive::Output:
            ReadByteDirective(reader, argument, column, 10, MaxOutputPermission, {&content.outputPermission});
            break;
        case Directive::Margin:
            ReadByteDirective(reader, argument, column, 10, MaxLeftMargin, {&content.leftMargin});
            break;
        case Directive::Compression:
            if (argument == "on" || argument == "off")
                content.phraseCompression = argument == "on";
            else
                Fail(reader, column, "@compression takes \"on\" or \"off\"");
            break;
        case Directive::Picture: {
            uint8_t attribute = 0x07;
            reader.pictureForm = ScreenImageForm::Nul;
            if (!argument.empty()) {
                ReadByteDirective(reader, argument, column, 16, 0xFF, {&attribute});
                reader.pictureForm = ScreenImageForm::Esc;
            }
            reader.pictureAttribute = attribute;
            reader.inPicture = true;
            reader.pictureLine = reader.lineNumber;
            break;
        }
        case Directive::End: Fail(reader, 1, "@end without a @picture before it"); break;
        case Directive::Comment: break;
        case Directive::Fold:
        case Directive::KeepTabs:  // already in force from the start (see HasDirectiveLine)
            if (!argument.empty()) Fail(reader, column, "@" + std::string(name) + " takes no argument");
            break;
    }
}

// True when the line is meant as a directive: "@" and a lower-case letter.
bool IsDirective(std::string_view line) {
    return line.size() >= 2 && line[0] == '@' && line[1] >= 'a' && line[1] <= 'z';
}

// The title that --sections-from finds in a text line that binds, from a byte
// position: the text as the reader sees it, so highlight switches and page
// marks are left out, a Tab or form feed is a blank, and the part of a
// character that a match cut through is dropped; without blanks around it.
std::string MatchedTitle(SourceReader& reader, std::string_view text, size_t start) {
    ItemReader items = ReadItems(reader, text, start);
    items.counting = false;  // the line's stand-ins are counted once, as the line itself is read
    SourceItem item;
    std::string error, title;
    while (NextItem(items, item, error)) {
        const auto byte = static_cast<uint8_t>(item.value);
        if (item.kind == ItemKind::Control ||
            (item.kind == ItemKind::Character && (byte == code::Tab || byte == code::FormFeed)))
            title += ' ';
        else if (item.kind == ItemKind::Character && !IsColourCode(byte) && byte != code::PageMark)
            title += static_cast<char>(byte);
    }
    const size_t first = title.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : title.substr(first, title.find_last_not_of(' ') + 1 - first);
}

// Starts a section at a text line that the --sections-from expression matches.
// Its title is the expression's first group, or else the whole line, without
// the blanks around it. The POSIX matcher keeps its state on the heap, so no
// line can exhaust the stack.
void AddMatchedSection(SourceReader& reader, std::string_view line, size_t start) {
    regmatch_t match[2] = {};
    match[0].rm_so = 0;
    match[0].rm_eo = static_cast<regoff_t>(line.size() - start);
    const int result = regexec(&*reader.sectionsFrom, line.data() + start, 2, match, REG_STARTEND);
    if (result == REG_NOMATCH) return;
    if (result != 0) {
        Fail(reader, 0,
             "--sections-from cannot match this line (" + RegexError(*reader.sectionsFrom, result) + ")");
        return;
    }
    size_t first = start, last = line.size();
    if (match[1].rm_so >= 0) {
        first = start + static_cast<size_t>(match[1].rm_so);
        last = start + static_cast<size_t>(match[1].rm_eo);
    }
    std::string title = MatchedTitle(reader, line.substr(0, last), first);
    CutToFit(reader, title, SectionTitleCapacity, "the section title that --sections-from finds here");
    AddSection(reader, title, true);
}

// Reads a text line (from a byte position) into the manuscript. Only a line
// that binds is matched against --sections-from, so the matcher never sees a
// line longer than a manuscript line can be.
void ReadText(SourceReader& reader, std::string_view line, size_t start) {
    std::string bytes;
    if (!ReadTextLine(reader, line, start, bytes))
        bytes.clear();
    else if (reader.sectionsFrom)
        AddMatchedSection(reader, line, start);
    AddManuscriptLine(reader, false, std::move(bytes));
}

// Reads one line of the source, which has no line end.
void ReadSourceLine(SourceReader& reader, std::string_view line) {
    const bool escaped = line.starts_with("@@");
    if (reader.inPicture) {
        if (line.substr(0, line.find_last_not_of(' ') + 1) == "@end") {
            reader.inPicture = false;
        } else if (!escaped && IsDirective(line)) {
            Fail(reader, 1,
                 "only @end can stand inside a picture (the picture began on line " +
                     std::to_string(reader.pictureLine) + ")");
        } else {
            std::string encoded;
            ReadPictureRow(reader, line, escaped ? 1 : 0, encoded);
            AddManuscriptLine(reader, true, std::move(encoded));
        }
    } else if (!escaped && IsDirective(line)) {
        ReadDirective(reader, line);
    } else {
        ReadText(reader, line, escaped ? 1 : 0);
    }
}

// Checks a count against its limit, naming where the first one over was given.
void CheckCount(SourceReader& reader, const std::vector<int>& givenAt, size_t allowed, const char* what) {
    if (givenAt.size() <= allowed) return;
    reader.lineNumber = givenAt[allowed];
    Fail(reader, 0,
         std::string("too many ") + what + ": " + CountText(givenAt.size()) + ", " +
             OverLimit(givenAt.size(), allowed) + " (the first one over is here)");
}

// The checks that need the whole source: open pictures and sections, and the counts.
void CheckWholeSource(SourceReader& reader) {
    if (reader.inPicture) {
        reader.lineNumber = reader.pictureLine;
        Fail(reader, 0, "the picture that begins here has no @end");
    }
    if (reader.pendingSections > 0) {
        reader.lineNumber = reader.sectionAt[reader.sectionAt.size() - reader.pendingSections];
        Fail(reader, 0, "the section that begins here has no line after it");
    }
    if (reader.lineCount == 0)
        AddError(*reader.result, reader.options->fileName + ": the manuscript has no lines");
    CheckCount(reader, reader.titleAt, MaxSectionTitles, "section titles");
    CheckCount(reader, reader.sectionAt, MaxSections, "sections");
    CheckCount(reader, reader.infoAt, MaxInfoLines, "Info lines");
    CheckCount(reader, reader.headingAt, MaxMenuHeadings, "menu headings");
}

// Encodes every line, now that the compression setting is known.
void EncodeLines(SourceReader& reader) {
    encode::ManuscriptContent& content = reader.result->content;
    content.lines.reserve(reader.lines.size());
    for (ManuscriptLine& line : reader.lines) {
        std::string encoded, error;
        if (line.picture) {
            encoded = std::move(line.bytes);
            reader.result->plainBytes += encoded.size();
        } else {
            reader.result->plainBytes += line.bytes.size();
            if (!encode::EncodeTextLine(line.bytes, content.phraseCompression, encoded, error)) {
                reader.lineNumber = line.sourceLine;
                Fail(reader, 0, error);
            }
        }
        reader.result->encodedBytes += encoded.size();
        content.lines.push_back(std::move(encoded));
    }
}

// Where the last section that the first fitting lines hold whole begins, for
// the author who must cut the document there.
std::string LastSectionThatFits(const SourceReader& reader, size_t fitting) {
    const encode::ManuscriptContent& content = reader.result->content;
    const auto& starts = content.sectionLines;
    size_t whole = 0;  // sections that fit whole
    while (whole < starts.size() &&
           (whole + 1 == starts.size() ? reader.lineCount : starts[whole + 1] - 1u) <= fitting)
        ++whole;
    if (starts.empty()) return "; it has no sections";
    if (whole == 0) return "; not even its first section fits";
    const size_t last = whole - 1;
    std::string title;
    if (last < content.sectionTitles.size()) {
        for (char c : content.sectionTitles[last])
            platform::AppendUtf8(title, platform::Cp437Glyphs[static_cast<uint8_t>(c)]);
        title = " \"" + QuotedSource(title, SIZE_MAX) + "\"";
    }
    return "; the last section that fits is " + std::to_string(whole) + title + " (source line " +
           CountText(static_cast<size_t>(reader.sectionAt[last])) + ")";
}

// Checks that the encoded lines fit the two text chunks and the line limit:
// one fault for the whole document, saying how much is over and where to cut.
void CheckFit(SourceReader& reader) {
    const std::vector<std::string>& lines = reader.result->content.lines;
    const size_t fitting = encode::LinesThatFit(lines);
    if (fitting >= reader.lineCount) return;
    std::string over;
    if (fitting < lines.size()) {
        size_t bytes = 0;
        for (size_t i = fitting; i < lines.size(); ++i) bytes += lines[i].size() + 1;
        over = "its lines from " + CountText(fitting + 1) + " on (source line " +
               CountText(static_cast<size_t>(reader.lines[fitting].sourceLine)) + "), " + CountText(bytes) +
               " bytes encoded, are over the two text chunks of " + CountText(ChunkSize) + " bytes";
        if (reader.lineCount > lines.size())
            over += ", and more lines follow past the " + CountText(MaxLines) + " allowed";
    } else {
        over = "it has " + CountText(reader.lineCount) + " lines, " + OverLimit(reader.lineCount, MaxLines);
    }
    AddError(*reader.result, reader.options->fileName + ": the document does not fit: " + over +
                                 LastSectionThatFits(reader, fitting));
}

}  // namespace

// True when the line is one of the directives, with or without an argument.
bool IsDirectiveLine(std::string_view line) {
    if (!IsDirective(line)) return false;
    const std::string_view name = line.substr(1, line.find(' ') - 1);
    return std::any_of(std::begin(Directives), std::end(Directives),
                       [&](const DirectiveName& directive) { return directive.name == name; });
}

// A count with thousands separators: 16,800.
std::string CountText(size_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// What a source without directives binds to: scheme 0, no titles, phrases on,
// printing and sending to a file allowed.
encode::ManuscriptContent SourceDefaults() {
    encode::ManuscriptContent content;
    content.outputPermission = 2;
    content.phraseCompression = true;
    return content;
}

// True when the text has a line that is the directive alone (or with an
// argument, which the directive then reports as a fault).
bool HasDirectiveLine(std::string_view text, std::string_view name) {
    const std::string mark = std::string("@").append(name);
    for (size_t at = 0; (at = text.find(mark, at)) != std::string_view::npos; ++at) {
        const size_t after = at + mark.size();
        if ((at == 0 || text[at - 1] == '\n') &&
            (after == text.size() || text[after] == '\n' || text[after] == '\r' || text[after] == ' '))
            return true;
    }
    return false;
}

// Reads a whole source text: line by line, then the whole-source checks, then
// the encoding. @fold and @keep-tabs hold for the whole source wherever they
// stand, so they are looked for first.
BoundSource ReadSource(std::string_view text, const SourceOptions& options) {
    BoundSource result;
    result.content = SourceDefaults();
    SourceReader reader;
    reader.options = &options;
    reader.result = &result;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    result.folding.typographic = options.fold || HasDirectiveLine(text, "fold");
    result.folding.transliterate = !options.strict;
    reader.fold = result.folding.typographic || result.folding.transliterate;
    reader.keepTabs = options.keepTabs || HasDirectiveLine(text, "keep-tabs");
    if (!options.sectionsFrom.empty()) {
        const int fault = regcomp(&reader.sectionsFrom.emplace(), options.sectionsFrom.c_str(), REG_EXTENDED);
        if (fault != 0) {
            AddError(result,
                     "--sections-from: \"" + options.sectionsFrom +
                         "\" is not a regular expression: " + RegexError(*reader.sectionsFrom, fault));
            return result;
        }
    }
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++reader.lineNumber;
        reader.line = line;
        ReadSourceLine(reader, line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    if (reader.sectionsFrom) regfree(&*reader.sectionsFrom);
    CheckWholeSource(reader);
    EncodeLines(reader);
    CheckFit(reader);
    return result;
}

}  // namespace quire::bind
