// Rendering Markdown into quire source. md4c calls in as it parses (a block
// entered and left, a span entered and left, text), and one state struct
// keeps the open quotes and list items, the paragraph being gathered and the
// spans open; lines are written as each block ends. Sections and link notes
// are placed at the end, once every heading's level is known.
#include "tools/quire-bind/markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "manuscript/areas.h"
#include "platform/cp437.h"
#include "tools/quire-bind/files.h"
#include "tools/quire-bind/literal.h"

// md4c's HTML renderer holds the table of HTML's named entities and exports
// its look-up: the name with its "&" and ";", one or two code points.
extern "C" {
struct entity {
    const char* name;
    unsigned codepoints[2];
};
const struct entity* entity_lookup(const char* name, size_t name_size);
}

namespace quire::bind {

namespace {

constexpr auto TitleLength = static_cast<size_t>(TitleCapacity);
constexpr auto SectionTitleLength = static_cast<size_t>(SectionTitleCapacity);
constexpr auto InfoLength = static_cast<size_t>(InfoLineCapacity);
constexpr auto TitledSections = static_cast<size_t>(MaxSectionTitles);
constexpr size_t LongestLine = 255;   // characters of a manuscript line
constexpr size_t NarrowestText = 10;  // columns left for text however deep the nesting
constexpr size_t NarrowestCell = 3;
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// A piece of text in one highlight (0: normal text); "\n" in it is a hard break.
struct Run {
    std::string text;
    int highlight = 0;
};
using Runs = std::vector<Run>;

// A block that puts a prefix in front of each of its lines: a quote's bar, a
// list item's marker and then its indentation.
struct Container {
    std::string first, rest;
    bool started = false;  // its first line is written
};

// A list open: numbered or not, tight (no empty lines between its items) or
// loose, and the number of its next item.
struct List {
    bool ordered, tight;
    unsigned next;
    char delimiter;
};

// A link open: its address and the text it has shown so far.
struct OpenLink {
    std::string address, text;
};

// A heading, at its offset in the body, where its section would begin.
struct Heading {
    unsigned level;
    std::string title;
    size_t at;
};

// An address, numbered where it was first linked.
struct LinkNote {
    std::string address;
    size_t at;
};

// A table being gathered: its columns' alignments, and its rows of cells,
// the first headRows of them its head.
struct Table {
    std::vector<MD_ALIGN> aligns;
    std::vector<std::vector<Runs>> rows;
    size_t headRows = 0;
};

// What front matter says of the document.
struct FrontMatter {
    std::string title, author, date;
};

// Everything one rendering keeps while md4c walks the document.
struct Renderer {
    const MarkdownOptions* options = nullptr;
    std::string body;  // the source lines, without sections and notes
    std::vector<Container> containers;
    std::vector<List> lists;
    Runs runs;                    // the paragraph, heading or cell being gathered
    std::vector<int> highlights;  // the spans open: strong 1, emphasis 2, code 3
    std::vector<OpenLink> links;
    std::vector<Heading> headings;
    std::vector<LinkNote> notes;  // note n is notes[n - 1]
    std::string pendingMark;      // a note's mark, waiting for the end of the word its link ends in
    std::optional<Table> table;
    std::string code, html;  // a code block's or an HTML block's text, while in one
    bool inCode = false, inHtml = false;
    unsigned headingLevel = 0;  // of the heading being gathered, 0 outside one
    bool blankPending = false;  // the next block is set off by an empty line
};

// ---- Text and runs

// The byte where a column of a UTF-8 text begins (its size past the end).
size_t ByteOfColumn(std::string_view text, size_t column) {
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && column-- == 0) return i;
    return text.size();
}

// Appends text in a highlight, joining it to a last run in the same.
void Append(Runs& runs, std::string_view text, int highlight) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().highlight == highlight)
        runs.back().text += text;
    else
        runs.push_back({std::string(text), highlight});
}

// Appends runs, joining those in the same highlight.
void Append(Runs& runs, const Runs& more) {
    for (const Run& run : more) Append(runs, run.text, run.highlight);
}

// The columns the runs take.
size_t RunColumns(const Runs& runs) {
    size_t columns = 0;
    for (const Run& run : runs) columns += Columns(run.text);
    return columns;
}

// The runs' text without highlights.
std::string Plain(const Runs& runs) {
    std::string text;
    for (const Run& run : runs) text += run.text;
    return text;
}

// A title as one line: control characters and line breaks as blanks, runs of
// blanks as one, none around it.
std::string TitleText(std::string_view text) {
    std::string title;
    for (char c : text) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F;
        if (!blank)
            title += c;
        else if (!title.empty() && title.back() != ' ')
            title += ' ';
    }
    if (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

// The text cut to a number of characters at its last blank that leaves a
// word whole, or at the limit when one word is longer.
std::string CutAtWord(const std::string& text, size_t limit) {
    if (Columns(text) <= limit) return text;
    const size_t end = ByteOfColumn(text, limit);
    size_t cut = text[end] == ' ' ? end : text.rfind(' ', end);
    if (cut == std::string::npos || cut == 0) cut = end;
    while (cut > 0 && text[cut - 1] == ' ') --cut;
    return text.substr(0, cut);
}

// ---- Entities

// The UTF-8 of an entity ("&amp;", "&#233;", "&#xE9;"), or the entity as
// written when it names no character.
std::string DecodeEntity(std::string_view entity) {
    std::string text;
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        unsigned long value = 0;
        for (char c : entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3))) {
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : (hex && std::isxdigit(static_cast<unsigned char>(c))
                                         ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                         : -1);
            if (digit < 0) return std::string(entity);
            value = std::min(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x110000ul);
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::string(Replacement);
        platform::AppendUtf8(text, static_cast<char32_t>(value));
        return text;
    }
    const ::entity* found = entity_lookup(entity.data(), entity.size());
    if (found == nullptr) return std::string(entity);
    for (unsigned codePoint : found->codepoints)
        if (codePoint != 0) platform::AppendUtf8(text, codePoint);
    return text;
}

// Text of HTML with its entities decoded.
std::string DecodeEntities(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (end == std::string_view::npos || end - i > 40) {
            decoded += text[i++];
            continue;
        }
        decoded += DecodeEntity(text.substr(i, end + 1 - i));
        i = end + 1;
    }
    return decoded;
}

// The text of one of md4c's attributes (an address), its entities decoded.
std::string AttributeText(const MD_ATTRIBUTE& attribute) {
    std::string text;
    for (unsigned k = 0; attribute.substr_offsets[k] < attribute.size; ++k) {
        const std::string_view piece(attribute.text + attribute.substr_offsets[k],
                                     attribute.substr_offsets[k + 1] - attribute.substr_offsets[k]);
        if (attribute.substr_types[k] == MD_TEXT_ENTITY)
            text += DecodeEntity(piece);
        else if (attribute.substr_types[k] == MD_TEXT_NULLCHAR)
            text += Replacement;
        else
            text += piece;
    }
    return text;
}

// ---- Wrapping

// A word of a paragraph: the runs between blanks, and the hard breaks before it.
struct Word {
    Runs parts;
    size_t width = 0;
    int breaks = 0;
};

// The words of a paragraph's runs, split at blanks, Tabs and hard breaks.
std::vector<Word> Words(const Runs& runs) {
    std::vector<Word> words(1);
    for (const Run& run : runs) {
        size_t start = 0;
        for (size_t i = 0; i <= run.text.size(); ++i) {
            const char c = i < run.text.size() ? run.text[i] : ' ';
            if (c != ' ' && c != '\n' && c != '\t') continue;
            const std::string_view piece = std::string_view(run.text).substr(start, i - start);
            Append(words.back().parts, piece, run.highlight);
            words.back().width += Columns(piece);
            start = i + 1;
            if (i == run.text.size()) break;
            if (!words.back().parts.empty()) words.emplace_back();
            words.back().breaks += c == '\n';
        }
    }
    return words;
}

// Takes the first columns of a word's runs off it.
Runs TakeColumns(Runs& parts, size_t columns) {
    Runs taken;
    while (columns > 0 && !parts.empty()) {
        Run& run = parts.front();
        const size_t end = ByteOfColumn(run.text, columns);
        columns -= Columns(std::string_view(run.text).substr(0, end));
        Append(taken, run.text.substr(0, end), run.highlight);
        run.text.erase(0, end);
        if (run.text.empty()) parts.erase(parts.begin());
    }
    return taken;
}

// Where a word too long for a line is best cut: after its last punctuation
// mark that the line holds (an address's "/", a "-"), or else at the width.
size_t CutColumn(const Runs& parts, size_t width) {
    const std::string text = Plain(parts);
    const size_t end = ByteOfColumn(text, width);
    for (size_t i = end; i > 1; --i)
        if (std::ispunct(static_cast<unsigned char>(text[i - 1])))
            return Columns(std::string_view(text).substr(0, i));
    return width;
}

// The lines of a paragraph filled to a width: words joined by one blank, hard
// breaks kept, a word longer than a line cut into pieces that fill lines.
std::vector<Runs> Wrap(const Runs& runs, size_t width) {
    std::vector<Runs> lines;
    Runs line;
    size_t used = 0;
    const auto endLine = [&] {
        lines.push_back(std::move(line));
        line.clear();
        used = 0;
    };
    for (Word& word : Words(runs)) {
        if (word.parts.empty()) continue;
        if (word.breaks > 0 && (used > 0 || !lines.empty())) {
            endLine();
            lines.resize(lines.size() + static_cast<size_t>(word.breaks - 1));
        }
        if (used > 0 && used + 1 + word.width > width) endLine();
        while (word.width > width) {
            if (used > 0) endLine();
            const size_t cut = CutColumn(word.parts, width);
            line = TakeColumns(word.parts, cut);
            word.width -= cut;
            endLine();
        }
        if (word.parts.empty()) continue;
        if (used > 0) {
            const bool joined = line.back().highlight == word.parts.front().highlight;
            Append(line, " ", joined ? word.parts.front().highlight : 0);
            ++used;
        }
        Append(line, word.parts);
        used += word.width;
    }
    if (used > 0) endLine();
    return lines;
}

// ---- Writing lines

// Appends a line with its highlights. A line that no text line can show (a
// "~" in it) becomes a one-row picture, which has no highlights: there the
// text is kept and its highlights are lost.
void AppendStyledLine(std::string& source, const Runs& line) {
    const std::string plain = Plain(line);
    const bool styled =
        std::any_of(line.begin(), line.end(), [](const Run& run) { return run.highlight != 0; });
    if (!styled || !ShowsAsTextLine(plain)) {
        AppendLiteralLine(source, plain);
        return;
    }
    if (plain.starts_with('@') && line.front().highlight == 0) source += '@';
    for (const Run& run : line) {
        const std::string mark = std::to_string(run.highlight);
        if (run.highlight == 0)
            source += LiteralText(run.text);
        else
            source += "{" + mark + "}" + LiteralText(run.text) + "{/" + mark + "}";
    }
    source += '\n';
}

// The prefix of the next line: each container's first prefix until its first
// line is written, its rest after that (all rests for an empty line). However
// deep the nesting, it takes at most half a manuscript line.
std::string LinePrefix(const Renderer& r, bool rests = false) {
    std::string prefix;
    for (const Container& container : r.containers)
        prefix += container.started || rests ? container.rest : container.first;
    return prefix.substr(0, ByteOfColumn(prefix, LongestLine / 2));
}

// The columns that text has in the containers open.
size_t TextWidth(const Renderer& r) {
    size_t indent = 0;
    for (const Container& container : r.containers) indent += Columns(container.rest);
    const size_t width = static_cast<size_t>(r.options->width);
    return indent + NarrowestText > width ? NarrowestText : width - indent;
}

// Writes one line in the containers open.
void WriteLine(Renderer& r, const Runs& line) {
    Runs prefixed;
    Append(prefixed, LinePrefix(r), 0);
    Append(prefixed, line);
    AppendStyledLine(r.body, prefixed);
    for (Container& container : r.containers) container.started = true;
}

// Writes the empty line that sets a block off from the one before, where one is due.
void StartBlock(Renderer& r) {
    if (!r.blankPending || r.body.empty()) return;
    r.blankPending = false;
    const std::string prefix = LinePrefix(r, true);
    AppendLiteralLine(r.body, prefix.substr(0, prefix.find_last_not_of(' ') + 1));
}

// Puts the note's mark that waits after the text gathered.
void PlaceMark(Renderer& r) {
    Append(r.runs, r.pendingMark, 0);
    r.pendingMark.clear();
}

// Writes the paragraph gathered so far, filled to the text's width.
void FlushParagraph(Renderer& r) {
    PlaceMark(r);
    const std::vector<Runs> lines = Wrap(r.runs, TextWidth(r));
    r.runs.clear();
    if (lines.empty()) return;
    StartBlock(r);
    for (const Runs& line : lines) WriteLine(r, line);
    r.blankPending = true;
}

// Ends the heading being gathered: a line in the first highlight, noted with
// its level and title for the sections.
void FinishHeading(Renderer& r) {
    const unsigned level = r.headingLevel;
    r.headingLevel = 0;
    PlaceMark(r);
    const std::string title = TitleText(Plain(r.runs));
    if (title.empty()) {
        r.runs.clear();
        return;
    }
    for (Run& run : r.runs) run.highlight = 1;
    const size_t gathered = r.body.size();  // where the heading's own links were noted
    StartBlock(r);
    for (LinkNote& note : r.notes)
        if (note.at == gathered) note.at = r.body.size();
    r.headings.push_back({level, title, r.body.size()});
    FlushParagraph(r);
}

// Writes a rule across the text's width.
void WriteRule(Renderer& r) {
    StartBlock(r);
    std::string rule;
    for (size_t k = TextWidth(r); k > 0; --k) rule += "─";
    WriteLine(r, {{rule, 0}});
    r.blankPending = true;
}

// Ends what is being gathered: a heading (one that HTML opened may be ended
// only by the end of its paragraph) or a paragraph.
void EndParagraph(Renderer& r) {
    if (r.headingLevel != 0)
        FinishHeading(r);
    else
        FlushParagraph(r);
}

// Writes a code block as it stands, its Tabs to stops every 8 columns; a line
// longer than a manuscript line goes on in the next.
void WriteCode(Renderer& r) {
    std::string_view code = r.code;
    if (code.ends_with('\n')) code.remove_suffix(1);
    const size_t room = LongestLine - std::min(LongestLine / 2, Columns(LinePrefix(r)) + 4);
    for (size_t start = 0; start <= code.size();) {
        const size_t end = std::min(code.find('\n', start), code.size());
        std::string line;
        size_t column = 0;
        for (char c : code.substr(start, end - start)) {
            if (c == '\t') {
                line.append(8 - column % 8, ' ');
                column += 8 - column % 8;
            } else {
                line += c;
                column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }
        }
        std::string_view rest = line;
        do {
            const size_t cut = ByteOfColumn(rest, room);
            WriteLine(r, {{rest.empty() ? std::string() : "    " + std::string(rest.substr(0, cut)), 0}});
            rest.remove_prefix(cut);
        } while (!rest.empty());
        start = end + 1;
    }
    r.blankPending = true;
}

// ---- Tables

// A table row's line: each cell's line padded to its column's width as aligned.
Runs TableLine(const std::vector<Runs>& cells, const std::vector<size_t>& widths,
               const std::vector<MD_ALIGN>& aligns) {
    Runs line;
    Append(line, "│", 0);
    for (size_t c = 0; c < widths.size(); ++c) {
        const size_t room = widths[c] - std::min(widths[c], RunColumns(cells[c]));
        const MD_ALIGN align = c < aligns.size() ? aligns[c] : MD_ALIGN_DEFAULT;
        const size_t before = align == MD_ALIGN_RIGHT ? room : align == MD_ALIGN_CENTER ? room / 2 : 0;
        Append(line, std::string(before + 1, ' '), 0);
        Append(line, cells[c]);
        Append(line, std::string(room - before + 1, ' ') + "│", 0);
    }
    return line;
}

// A rule across the table: left corner, the columns' bars joined, right corner.
Runs TableRule(const std::vector<size_t>& widths, const char* left, const char* join, const char* right) {
    std::string rule = left;
    for (size_t c = 0; c < widths.size(); ++c) {
        for (size_t k = 0; k < widths[c] + 2; ++k) rule += "─";
        rule += c + 1 < widths.size() ? join : right;
    }
    return {{rule, 0}};
}

// The columns a text's longest run of letters and digits takes: a word is cut
// after a punctuation mark where it has one, so a column as wide keeps every
// such run whole.
size_t LongestToken(std::string_view text) {
    size_t longest = 0, run = 0;
    for (unsigned char c : text) {
        const bool inToken = c >= 0x80 || std::isalnum(c);
        run = inToken ? run + ((c & 0xC0) != 0x80) : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The columns' widths: each as wide as its widest cell; while the table is
// wider than the text, the widest column is narrowed, first down to its
// longest run of letters and digits, then as far as needed.
std::vector<size_t> ColumnWidths(const Table& table, size_t columns, size_t width) {
    std::vector<size_t> widths(columns, 1), words(columns, NarrowestCell);
    for (const std::vector<Runs>& row : table.rows)
        for (size_t c = 0; c < row.size(); ++c) {
            for (const Runs& line : Wrap(row[c], SIZE_MAX)) widths[c] = std::max(widths[c], RunColumns(line));
            words[c] = std::max(words[c], LongestToken(Plain(row[c])));
        }
    const size_t frame = 3 * columns + 1;
    const size_t room = width > frame ? width - frame : columns * NarrowestCell;
    const auto total = [&] {
        size_t sum = 0;
        for (size_t w : widths) sum += w;
        return sum;
    };
    for (const bool wordsWhole : {true, false}) {
        while (total() > room) {
            size_t widest = columns;
            for (size_t c = 0; c < columns; ++c)
                if (widths[c] > (wordsWhole ? words[c] : NarrowestCell) &&
                    (widest == columns || widths[c] > widths[widest]))
                    widest = c;
            if (widest == columns) break;
            --widths[widest];
        }
    }
    return widths;
}

// Writes a table too wide for any line as its rows: the cells of each joined
// by a bar and filled to the width.
void WriteTableAsText(Renderer& r) {
    for (size_t k = 0; k < r.table->rows.size(); ++k) {
        Runs row;
        for (const Runs& cell : r.table->rows[k]) {
            if (!row.empty()) Append(row, " │ ", 0);
            Append(row, cell);
        }
        for (const Runs& line : Wrap(row, TextWidth(r))) WriteLine(r, line);
    }
    r.blankPending = true;
}

// Draws the table gathered in box lines, its head in the first highlight and
// each cell's text wrapped to its column.
void DrawTable(Renderer& r) {
    Table& table = *r.table;
    size_t columns = table.aligns.size();
    for (const std::vector<Runs>& row : table.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    for (size_t k = 0; k < table.headRows && k < table.rows.size(); ++k)
        for (Runs& cell : table.rows[k])
            for (Run& run : cell) run.highlight = run.highlight == 0 ? 1 : run.highlight;
    StartBlock(r);
    if ((3 + NarrowestCell) * columns + 1 + Columns(LinePrefix(r, true)) > LongestLine) {
        WriteTableAsText(r);
        return;
    }
    const std::vector<size_t> widths = ColumnWidths(table, columns, TextWidth(r));
    WriteLine(r, TableRule(widths, "┌", "┬", "┐"));
    for (size_t k = 0; k < table.rows.size(); ++k) {
        std::vector<Runs>& row = table.rows[k];
        row.resize(columns);
        std::vector<std::vector<Runs>> cells(columns);
        size_t height = 1;
        for (size_t c = 0; c < columns; ++c) {
            cells[c] = Wrap(row[c], widths[c]);
            height = std::max(height, cells[c].size());
        }
        for (size_t n = 0; n < height; ++n) {
            std::vector<Runs> lines(columns);
            for (size_t c = 0; c < columns; ++c)
                if (n < cells[c].size()) lines[c] = cells[c][n];
            WriteLine(r, TableLine(lines, widths, table.aligns));
        }
        if (k + 1 == table.headRows && k + 1 < table.rows.size())
            WriteLine(r, TableRule(widths, "├", "┼", "┤"));
    }
    WriteLine(r, TableRule(widths, "└", "┴", "┘"));
    r.blankPending = true;
}

// ---- Spans and links

int Highlight(const Renderer& r) { return r.highlights.empty() ? 0 : r.highlights.back(); }

// Adds text to what is being gathered, in the highlight of the spans open;
// a note's mark waiting goes in where the word it waits for ends.
void AddText(Renderer& r, std::string_view text) {
    for (OpenLink& link : r.links) link.text += text;
    if (!r.pendingMark.empty()) {
        const size_t end = std::min(text.find_first_of(" \t\n"), text.size());
        Append(r.runs, text.substr(0, end), Highlight(r));
        if (end == text.size()) return;
        PlaceMark(r);
        text.remove_prefix(end);
    }
    Append(r.runs, text, Highlight(r));
}

// The mark of a link's note: its number in brackets.
std::string NoteMark(size_t number) { return std::string("[").append(std::to_string(number)).append("]"); }

// Ends a link: its note's number after the word its text ends in, unless the
// text is the address itself or the address points into the document.
void EndLink(Renderer& r) {
    if (r.links.empty()) return;
    const OpenLink link = std::move(r.links.back());
    r.links.pop_back();
    const std::string& address = link.address;
    if (address.empty() || address.starts_with('#') || address == link.text ||
        address == "mailto:" + link.text || address == "http://" + link.text)
        return;
    size_t number = 0;
    while (number < r.notes.size() && r.notes[number].address != address) ++number;
    if (number == r.notes.size()) r.notes.push_back({address, r.body.size()});
    PlaceMark(r);
    r.pendingMark = NoteMark(number + 1);
}

// Ends the span of a highlight if it is the innermost open (stray HTML end
// tags are passed over).
void EndHighlight(Renderer& r, int highlight) {
    if (!r.highlights.empty() && r.highlights.back() == highlight) r.highlights.pop_back();
}

// ---- Raw HTML

// The value of a tag's attribute (its entities decoded), or empty.
std::string TagAttribute(std::string_view tag, std::string_view name) {
    size_t i = 0;
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
        const size_t start = i;
        while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        std::string key(tag.substr(start, i - start));
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') {
            if (start == i) ++i;
            continue;
        }
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        const char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i] : 0;
        const size_t valueStart = i + (quote != 0);
        size_t end = valueStart;
        while (end < tag.size() &&
               (quote != 0 ? tag[end] != quote : !std::isspace(static_cast<unsigned char>(tag[end]))))
            ++end;
        if (key == name) return DecodeEntities(tag.substr(valueStart, end - valueStart));
        i = end + (quote != 0);
    }
    return {};
}

// What a tag does to the text: block tags end the paragraph (a list item's
// begins with a bullet), headings are gathered as Markdown's are, links and
// images and highlights as theirs, a rule drawn.
void ReadTag(Renderer& r, std::string_view tag) {
    const bool closing = tag.starts_with('/');
    size_t end = closing;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
    std::string name(tag.substr(closing, end - closing));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view Blocks[] = {"p",  "div",   "details",    "summary", "ul", "ol",
                                           "li", "table", "tr",         "pre",     "hr", "center",
                                           "dl", "dt",    "blockquote", "dd"};
    constexpr std::pair<std::string_view, int> Spans[] = {{"b", 1},    {"strong", 1}, {"em", 2}, {"i", 2},
                                                          {"code", 3}, {"tt", 3},     {"kbd", 3}};
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (heading && !closing) {
        FlushParagraph(r);
        r.headingLevel = static_cast<unsigned>(name[1] - '0');
    } else if (heading) {
        if (r.headingLevel != 0) FinishHeading(r);
    } else if (name == "br") {
        AddText(r, "\n");
    } else if (name == "hr" && r.headingLevel == 0) {
        FlushParagraph(r);
        WriteRule(r);
    } else if (name == "li" && !closing && r.headingLevel == 0) {
        FlushParagraph(r);
        AddText(r, "∙ ");
    } else if (name == "img") {
        AddText(r, TagAttribute(tag, "alt"));
    } else if (name == "a") {
        if (closing)
            EndLink(r);
        else
            r.links.push_back({TagAttribute(tag, "href"), {}});
    } else if (name == "td" || name == "th") {
        AddText(r, " ");
    } else if (std::find(std::begin(Blocks), std::end(Blocks), name) != std::end(Blocks)) {
        if (r.headingLevel == 0) FlushParagraph(r);
    } else {
        for (const auto& [span, highlight] : Spans)
            if (span == name) closing ? EndHighlight(r, highlight) : r.highlights.push_back(highlight);
    }
}

// Reads raw HTML: its text shown with the entities decoded, its tags read
// for what they do to the text, comments left out.
void ReadHtml(Renderer& r, std::string_view html) {
    for (size_t i = 0; i < html.size();) {
        if (html.substr(i).starts_with("<!--")) {
            const size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool tag = html[i] == '<' && i + 1 < html.size() &&
                         (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/');
        size_t end = i + 1;
        for (char quote = 0; tag && end < html.size(); ++end) {
            const char c = html[end];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (tag && end < html.size()) {
            ReadTag(r, html.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t next = std::min(html.find('<', i + 1), html.size());
        std::string text = DecodeEntities(html.substr(i, next - i));
        for (char& c : text)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        AddText(r, text);
        i = next;
    }
}

// ---- md4c's callbacks

// The marker of a list item: its number or bullet, or its task box.
std::string ItemMarker(Renderer& r, const MD_BLOCK_LI_DETAIL& item) {
    List& list = r.lists.back();
    if (item.is_task) return item.task_mark == ' ' ? "[ ]" : "[√]";
    if (list.ordered) return std::to_string(list.next++) + list.delimiter;
    return r.lists.size() % 2 == 1 ? "∙" : "-";
}

// A block begins: what came before it is written, and a container opened
// or a gathering begun.
int EnterBlock(MD_BLOCKTYPE type, void* detail, void* data) {
    Renderer& r = *static_cast<Renderer*>(data);
    const bool inTightItem = !r.lists.empty() && r.lists.back().tight && !r.containers.empty();
    if (type != MD_BLOCK_DOC && type != MD_BLOCK_P && !r.table) EndParagraph(r);
    switch (type) {
        case MD_BLOCK_QUOTE:
            StartBlock(r);
            r.containers.push_back({"│ ", "│ "});
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            if (inTightItem) r.blankPending = false;
            StartBlock(r);
            const bool ordered = type == MD_BLOCK_OL;
            const auto* ol = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
            const auto* ul = static_cast<const MD_BLOCK_UL_DETAIL*>(detail);
            r.lists.push_back({ordered, (ordered ? ol->is_tight : ul->is_tight) != 0, ordered ? ol->start : 0,
                               ordered ? ol->mark_delimiter : ' '});
            break;
        }
        case MD_BLOCK_LI: {
            if (r.lists.back().tight) r.blankPending = false;
            StartBlock(r);
            const std::string marker = ItemMarker(r, *static_cast<const MD_BLOCK_LI_DETAIL*>(detail));
            r.containers.push_back({marker + " ", std::string(Columns(marker) + 1, ' ')});
            break;
        }
        case MD_BLOCK_HR: WriteRule(r); break;
        case MD_BLOCK_H: r.headingLevel = static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level; break;
        case MD_BLOCK_CODE:
            StartBlock(r);
            r.inCode = true;
            break;
        case MD_BLOCK_HTML: r.inHtml = true; break;
        case MD_BLOCK_TABLE: r.table.emplace(); break;
        case MD_BLOCK_TR: r.table->rows.emplace_back(); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (r.table->rows.size() == 1)
                r.table->aligns.push_back(static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align);
            break;
        default: break;
    }
    return 0;
}

// A block ends: what it gathered is written, and its container closed.
int LeaveBlock(MD_BLOCKTYPE type, void*, void* data) {
    Renderer& r = *static_cast<Renderer*>(data);
    switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_LI:
            EndParagraph(r);
            if (!r.containers.back().started) WriteLine(r, {});
            r.containers.pop_back();
            r.blankPending = true;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            r.lists.pop_back();
            r.blankPending = true;
            break;
        case MD_BLOCK_H: FinishHeading(r); break;
        case MD_BLOCK_CODE:
            WriteCode(r);
            r.code.clear();
            r.inCode = false;
            break;
        case MD_BLOCK_HTML:
            r.inHtml = false;
            ReadHtml(r, r.html);
            r.html.clear();
            if (r.headingLevel == 0) FlushParagraph(r);
            break;
        case MD_BLOCK_P: EndParagraph(r); break;
        case MD_BLOCK_THEAD: r.table->headRows = r.table->rows.size(); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            PlaceMark(r);
            r.table->rows.back().push_back(std::move(r.runs));
            r.runs.clear();
            break;
        case MD_BLOCK_TABLE:
            DrawTable(r);
            r.table.reset();
            break;
        default: break;
    }
    return 0;
}

// The highlight of a span: strong 1, emphasis 2, code 3; 0 for the others.
int SpanHighlight(MD_SPANTYPE type) {
    return type == MD_SPAN_STRONG ? 1 : type == MD_SPAN_EM ? 2 : type == MD_SPAN_CODE ? 3 : 0;
}

// A span begins: its highlight, or the link it opens.
int EnterSpan(MD_SPANTYPE type, void* detail, void* data) {
    Renderer& r = *static_cast<Renderer*>(data);
    if (SpanHighlight(type) != 0)
        r.highlights.push_back(SpanHighlight(type));
    else if (type == MD_SPAN_A)
        r.links.push_back({AttributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href), {}});
    return 0;
}

// A span ends.
int LeaveSpan(MD_SPANTYPE type, void*, void* data) {
    Renderer& r = *static_cast<Renderer*>(data);
    if (SpanHighlight(type) != 0)
        EndHighlight(r, SpanHighlight(type));
    else if (type == MD_SPAN_A)
        EndLink(r);
    return 0;
}

// Text: gathered into the paragraph, the code block or the HTML being read.
int OnText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
    Renderer& r = *static_cast<Renderer*>(data);
    const std::string_view piece(text, size);
    switch (type) {
        case MD_TEXT_NULLCHAR: AddText(r, Replacement); break;
        case MD_TEXT_BR: AddText(r, "\n"); break;
        case MD_TEXT_SOFTBR: AddText(r, " "); break;
        case MD_TEXT_ENTITY: AddText(r, DecodeEntity(piece)); break;
        case MD_TEXT_HTML:
            if (r.inHtml)
                r.html += piece;
            else
                ReadHtml(r, piece);
            break;
        default:
            if (r.inCode)
                r.code += piece;
            else
                AddText(r, piece);
            break;
    }
    return 0;
}

// ---- The document

// Takes a YAML front matter block ("---" lines around "key: value" lines) off
// the document's start, keeping its title, author and date.
std::string_view TakeFrontMatter(std::string_view text, FrontMatter& front) {
    const auto lineEnd = [&](size_t at) { return std::min(text.find('\n', at), text.size()); };
    const auto lineAt = [&](size_t at) {
        std::string_view line = text.substr(at, lineEnd(at) - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    };
    if (lineAt(0) != "---") return text;
    for (size_t at = lineEnd(0) + 1; at < text.size(); at = lineEnd(at) + 1) {
        const std::string_view line = lineAt(at);
        if (line == "---" || line == "...") return text.substr(std::min(lineEnd(at) + 1, text.size()));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string value = TitleText(line.substr(colon + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        const std::string_view key = line.substr(0, colon);
        std::string* field = key == "title"    ? &front.title
                             : key == "author" ? &front.author
                             : key == "date"   ? &front.date
                                               : nullptr;
        if (field != nullptr) *field = value;
    }
    return text;
}

// Which headings begin sections: those of the two highest levels present, or
// of the highest alone when the two make more sections than can have titles;
// past that many, the rest are highlighted lines. Notes say what was left.
std::vector<bool> ChooseSections(const std::vector<Heading>& headings, const std::string& name,
                                 std::vector<std::string>& notes) {
    std::vector<unsigned> levels;
    for (const Heading& heading : headings) levels.push_back(heading.level);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    if (levels.size() > 2) levels.resize(2);
    const auto count = [&] {
        return static_cast<size_t>(
            std::count_if(headings.begin(), headings.end(), [&](const Heading& heading) {
                return std::find(levels.begin(), levels.end(), heading.level) != levels.end();
            }));
    };
    if (levels.size() == 2 && count() > TitledSections) {
        notes.push_back(name + ": " + std::to_string(count()) + " headings of levels " +
                        std::to_string(levels[0]) + " and " + std::to_string(levels[1]) +
                        " are more than the " + std::to_string(TitledSections) +
                        " sections with titles: the level " + std::to_string(levels[1]) +
                        " headings are highlighted lines, not sections");
        levels.pop_back();
    }
    if (count() > TitledSections)
        notes.push_back(name + ": " + std::to_string(count()) + " headings of level " +
                        std::to_string(levels[0]) + ": the first " + std::to_string(TitledSections) +
                        " begin sections, the others are highlighted lines");
    std::vector<bool> sections(headings.size());
    size_t titled = 0;
    for (size_t k = 0; k < headings.size() && titled < TitledSections; ++k)
        if (std::find(levels.begin(), levels.end(), headings[k].level) != levels.end()) {
            sections[k] = true;
            ++titled;
        }
    return sections;
}

// Writes the notes of the links first used before a place in the body.
void WriteNotes(const Renderer& r, size_t before, size_t& next, std::string& source) {
    const size_t width = static_cast<size_t>(r.options->width);
    for (; next < r.notes.size() && r.notes[next].at < before; ++next) {
        const std::string mark = NoteMark(next + 1) + ' ';
        std::string_view address = r.notes[next].address;
        for (std::string indent = mark; !address.empty(); indent.assign(mark.size(), ' ')) {
            const size_t cut = ByteOfColumn(address, width - std::min(width / 2, mark.size()));
            AppendLiteralLine(source, indent + std::string(address.substr(0, cut)));
            address.remove_prefix(cut);
        }
    }
}

// The source: the title and Info lines, then the body with a section before
// each heading that begins one and the link notes at the end of each section.
std::string Assemble(const Renderer& r, const FrontMatter& front, std::vector<std::string>& notes) {
    const MarkdownOptions& options = *r.options;
    const std::vector<bool> sections = ChooseSections(r.headings, options.fileName, notes);
    const auto top = std::min_element(r.headings.begin(), r.headings.end(),
                                      [](const Heading& a, const Heading& b) { return a.level < b.level; });
    std::string title = TitleText(!options.title.empty() ? options.title : front.title);
    if (title.empty() && top != r.headings.end()) title = top->title;
    std::string source;
    if (!title.empty()) source += "@title " + LiteralText(CutAtWord(title, TitleLength)) + "\n";
    std::vector<std::string> info{front.title, front.author, front.date};
    if (front.title.empty() && front.author.empty() && front.date.empty())
        info = {options.fileName == StandardInputName
                    ? std::string()
                    : options.fileName.substr(options.fileName.rfind('/') + 1),
                r.headings.empty() ? std::string() : r.headings.front().title};
    for (const std::string& line : info)
        if (!TitleText(line).empty())
            source += "@info " + LiteralText(CutAtWord(TitleText(line), InfoLength)) + "\n";
    size_t from = 0, note = 0;
    for (size_t k = 0; k < r.headings.size(); ++k) {
        if (!sections[k]) continue;
        const Heading& heading = r.headings[k];
        source.append(r.body, from, heading.at - from);
        const size_t written = note;
        WriteNotes(r, heading.at, note, source);
        if (note > written) source += "\n";
        source += "@section " + LiteralText(CutAtWord(heading.title, SectionTitleLength)) + "\n";
        from = heading.at;
    }
    source.append(r.body, from);
    if (note < r.notes.size()) source += "\n";
    WriteNotes(r, SIZE_MAX, note, source);
    if (r.body.empty() && r.notes.empty()) source += "\n";
    return source;
}

}  // namespace

// Front matter taken off, the document parsed by md4c with GitHub's
// extensions and rendered as it goes, then the whole assembled.
std::string MarkdownSource(std::string_view markdown, const MarkdownOptions& options,
                           std::vector<std::string>& notes) {
    if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);  // a byte order mark
    FrontMatter front;
    markdown = TakeFrontMatter(markdown, front);
    Renderer renderer;
    renderer.options = &options;
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = OnText;
    if (md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &renderer) != 0)
        notes.push_back(options.fileName + ": md4c could not parse the whole document (out of memory)");
    EndParagraph(renderer);
    return Assemble(renderer, front, notes);
}

}  // namespace quire::bind
