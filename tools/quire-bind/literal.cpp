// Writing outside text as source lines that show it as written: braces
// escaped, a leading "@" doubled, and a line that no text line can show put in
// a picture row of its own.
#include "tools/quire-bind/literal.h"

#include <array>

#include "tools/quire-bind/markup.h"

namespace quire::bind {

namespace {

// The glyphs of code page 437 that stand for codes in a text line (the
// highlight switches, Tab, form feed and carriage return), in UTF-8.
constexpr std::array<std::string_view, 9> CodeGlyphs = {"♥", "♦", "♣", "♠", "►", "◄", "○", "♀", "♪"};

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A picture row's text: braces escaped, Tabs as blanks up to the next stop,
// other control characters by number, so the row shows their glyphs.
std::string PictureRow(std::string_view text) {
    std::string row;
    size_t column = 0;
    size_t start = 0;
    const auto flush = [&](size_t end) {
        row += text.substr(start, end - start);
        column += Columns(text.substr(start, end - start));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c != '\t' && c != '{' && !IsControl(c)) continue;
        flush(i);
        start = i + 1;
        const size_t cells = c == '\t' ? 8 - column % 8 : 1;
        if (c == '{')
            row += "{{}";
        else if (c == '\t')
            row.append(cells, ' ');
        else
            row += "{#" + std::to_string(c) + "}";
        column += cells;
    }
    flush(text.size());
    return row;
}

// True when the text's first characters, once those code page 437 lacks are
// replaced by their stand-ins, begin a program line or a screen-only line.
bool StartsAsMarkupOnceFolded(std::string_view text) {
    const std::string_view start = text.substr(0, 12);  // three characters at the most
    bool ascii = true;
    for (unsigned char c : start) ascii = ascii && c < 0x80;
    if (ascii) return false;
    Folding folding{true, true, {}};
    ItemReader items = ReadItemsFrom(start, 0, &folding);
    SourceItem item;
    std::string error, bytes;
    while (bytes.size() < 3 && NextItem(items, item, error))
        if (item.kind == ItemKind::Character) bytes += static_cast<char>(item.value);
    return bytes.starts_with("[X") || bytes.starts_with("-C-");
}

}  // namespace

// Continuation bytes take no column.
size_t Columns(std::string_view text) {
    size_t columns = 0;
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

std::string LiteralText(std::string_view text) {
    std::string written;
    written.reserve(text.size());
    for (char c : text) {
        if (c == '{')
            written += "{{}";
        else
            written += c;
    }
    return written;
}

std::string LiteralHeaderText(std::string_view text) { return PictureRow(text); }

bool ShowsAsTextLine(std::string_view text) {
    // "←" is byte 1Bh, which at a line's start marks a picture row.
    if (text.starts_with("[X") || text.starts_with("-C-") || text.starts_with("←") || StartsAsMarkupOnceFolded(text))
        return false;
    for (unsigned char c : text)
        if (c == '~' || (IsControl(c) && c != '\t' && c != '\f')) return false;
    for (std::string_view glyph : CodeGlyphs)
        if (text.find(glyph) != std::string_view::npos) return false;
    return true;
}

void AppendLiteralLine(std::string& source, std::string_view text) {
    AppendHighlightedLine(source, text, {});
}

void AppendHighlightedLine(std::string& source, std::string_view text,
                           const std::vector<HighlightedRun>& runs) {
    const bool textLine = ShowsAsTextLine(text);
    if (!textLine) source += "@picture\n";
    if (text.starts_with('@') && (!textLine || runs.empty() || runs.front().begin > 0)) source += '@';
    if (!textLine) {
        source += PictureRow(text);
    } else {
        size_t at = 0;
        for (const HighlightedRun& run : runs) {
            const std::string number = std::to_string(run.highlight);
            source += LiteralText(text.substr(at, run.begin - at)) + "{" + number + "}" +
                      LiteralText(text.substr(run.begin, run.end - run.begin)) + "{/" + number + "}";
            at = run.end;
        }
        source += LiteralText(text.substr(at));
    }
    source += '\n';
    if (!textLine) source += "@end\n";
}

}  // namespace quire::bind
