// Writing outside text as source lines that show it as written: braces
// escaped, a leading "@" doubled, and a line that no text line can show put in
// a picture row of its own.
#include "tools/quire-bind/literal.h"

#include <array>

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

bool ShowsAsTextLine(std::string_view text) {
    // "←" is byte 1Bh, which at a line's start marks a picture row.
    if (text.starts_with("[X") || text.starts_with("-C-") || text.starts_with("←")) return false;
    for (unsigned char c : text)
        if (c == '~' || (IsControl(c) && c != '\t' && c != '\f')) return false;
    for (std::string_view glyph : CodeGlyphs)
        if (text.find(glyph) != std::string_view::npos) return false;
    return true;
}

void AppendLiteralLine(std::string& source, std::string_view text) {
    const bool textLine = ShowsAsTextLine(text);
    if (!textLine) source += "@picture\n";
    if (text.starts_with('@')) source += '@';
    source += textLine ? LiteralText(text) : PictureRow(text);
    source += '\n';
    if (!textLine) source += "@end\n";
}

}  // namespace quire::bind
