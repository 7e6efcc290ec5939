// The inline markup of a source line: UTF-8 in, code page 437 bytes out, and
// the brace tokens. Knows nothing of what a line is; the parser gives the
// items their meaning in a text line, a picture row or a header string.
#include "tools/quire-bind/markup.h"

#include <algorithm>
#include <cstdio>

#include "manuscript/decode.h"
#include "platform/cp437.h"
#include "tools/quire-bind/transliterate.h"

namespace quire::bind {

namespace {

constexpr unsigned ValueCap = 99999;

// The typographic characters that code page 437 lacks, and their stand-ins
// there. No stand-in holds a byte that means something in a text line.
struct Fold {
    char32_t from;
    std::string_view to;
};

constexpr Fold Folds[] = {
    {0x00A9, "(C)"},  {0x00AD, ""},    {0x00AE, "(R)"},  {0x00D7, "x"},  {0x2002, " "},   {0x2003, " "},
    {0x2004, " "},    {0x2005, " "},   {0x2006, " "},    {0x2007, " "},  {0x2008, " "},   {0x2009, " "},
    {0x200A, " "},    {0x200B, ""},    {0x200C, ""},     {0x200D, ""},   {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},    {0x2015, "-"},  {0x2018, "'"},   {0x2019, "'"},
    {0x201A, "'"},    {0x201B, "'"},   {0x201C, "\""},   {0x201D, "\""}, {0x201E, "\""},  {0x201F, "\""},
    {0x2022, "\xF9"}, {0x2026, "..."}, {0x202F, "\xFF"}, {0x2032, "'"},  {0x2033, "\""},  {0x2039, "<"},
    {0x203A, ">"},    {0x2043, "-"},   {0x2044, "/"},    {0x2060, ""},   {0x20AC, "EUR"}, {0x2122, "TM"},
    {0x2212, "-"},    {0xFB01, "fi"},  {0xFB02, "fl"},   {0xFEFF, ""},
};

// Reads digits of the base from position at up to a closing brace; the token's
// length, or 0 when what follows is not digits and "}".
size_t ReadNumber(std::string_view text, size_t at, int base, unsigned& value) {
    value = 0;
    size_t i = at;
    for (int digit; i < text.size() && (digit = HexDigit(text[i])) >= 0 && digit < base; ++i)
        value = std::min(value * static_cast<unsigned>(base) + static_cast<unsigned>(digit), ValueCap);
    if (i == at || i >= text.size() || text[i] != '}') return 0;
    return i + 1;
}

// A token made of a kind and a number read from position at.
Token NumberToken(std::string_view text, size_t at, int base, TokenKind kind) {
    Token token;
    if ((token.length = ReadNumber(text, at, base, token.value)) != 0) token.kind = kind;
    return token;
}

// Decodes the UTF-8 sequence at position i; -1 when it is not UTF-8.
long DecodeUtf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80                   ? 0
                : lead >= 0xC2 && lead < 0xE0 ? 1
                : lead >= 0xE0 && lead < 0xF0 ? 2
                : lead >= 0xF0 && lead < 0xF5 ? 3
                                              : -1;
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return -1;
    long codePoint = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80) return -1;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const long smallest[] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000))
        return -1;
    i += static_cast<size_t>(extra) + 1;
    return codePoint;
}

// The stand-in of a typographic character in code page 437 bytes, or nullptr.
const std::string_view* FoldedForm(char32_t codePoint) {
    for (const Fold& fold : Folds)
        if (fold.from == codePoint) return &fold.to;
    return nullptr;
}

// The character's nearest Latin form in code page 437 bytes: "?" when it has
// none there, or when it would hold a byte that means something in a text
// line (a control code or the page mark "~"), so that no stand-in ever
// changes what a line does.
std::string LatinStandIn(char32_t codePoint) {
    const std::string latin = LatinForm(codePoint);
    std::string form;
    for (size_t i = 0; i < latin.size();) {
        const long next = DecodeUtf8(latin, i);
        const int byte = next < 0 ? -1 : platform::Cp437FromUnicode(static_cast<char32_t>(next));
        if (next < 0 || next == static_cast<long>(codePoint) || byte < 0x20 || byte == code::PageMark)
            return "?";
        form += static_cast<char>(byte);
    }
    return form;
}

// The stand-in that folding puts for a character, found once and counted at
// each use; nullptr when it has none (its code page 437 form, if any, stands).
const std::string* StandIn(ItemReader& reader, char32_t codePoint, bool inCodePage) {
    Folding& folding = *reader.folding;
    auto found = folding.replaced.find(codePoint);
    if (found == folding.replaced.end()) {
        const std::string_view* folded = FoldedForm(codePoint);
        if (inCodePage && !folding.typographic) return nullptr;
        if (folded == nullptr && (inCodePage || !folding.transliterate)) return nullptr;
        const std::string form = folded != nullptr ? std::string(*folded) : LatinStandIn(codePoint);
        found = folding.replaced.emplace(codePoint, Replacement{form, 0}).first;
    }
    if (reader.counting) ++found->second.count;
    return &found->second.form;
}

// "U+00E9" for a message.
std::string CodePointNumber(char32_t codePoint) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
    return hex;
}

// "U+00E9 'é'" for a message.
std::string DescribeCodePoint(char32_t codePoint) {
    std::string text = CodePointNumber(codePoint);
    if (codePoint >= 0x20 && (codePoint < 0x7F || codePoint > 0x9F)) {  // never a control character
        text += " '";
        platform::AppendUtf8(text, codePoint);
        text += "'";
    }
    return text;
}

}  // namespace

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The token that text begins with: {{} {1} {/1} {#65} {#x41} {=1F} {*12}.
Token ReadToken(std::string_view text) {
    if (text.size() < 3 || text[0] != '{') return {};
    const char second = text[1];
    if (second == '{' && text[2] == '}') return {TokenKind::Brace, '{', 3};
    if (second >= '1' && second <= '3' && text[2] == '}')
        return {TokenKind::HighlightOn, static_cast<unsigned>(second - '0'), 3};
    if (second == '/' && text.size() >= 4 && text[2] >= '1' && text[2] <= '3' && text[3] == '}')
        return {TokenKind::HighlightOff, static_cast<unsigned>(text[2] - '0'), 4};
    if (second == '#' && text[2] == 'x') return NumberToken(text, 3, 16, TokenKind::Byte);
    if (second == '#') return NumberToken(text, 2, 10, TokenKind::Byte);
    if (second == '=') return NumberToken(text, 2, 16, TokenKind::Attribute);
    if (second == '*') return NumberToken(text, 2, 10, TokenKind::Count);
    return {};
}

// The source text with its control characters and bytes that are not UTF-8
// written as {#N}, so that no message sends the terminal a control sequence;
// past limit characters only "..." stands for the rest, so that no message
// grows with a hostile line.
std::string QuotedSource(std::string_view text, size_t limit) {
    std::string quoted;
    for (size_t i = 0, quotedCharacters = 0; i < text.size(); ++quotedCharacters) {
        if (quotedCharacters == limit) return quoted + "...";
        const size_t start = i;
        const long codePoint = DecodeUtf8(text, i);
        if (codePoint >= 0x20 && (codePoint < 0x7F || codePoint > 0x9F)) {
            quoted += text.substr(start, i - start);
            continue;
        }
        if (codePoint < 0) ++i;
        quoted += "{#" + std::to_string(codePoint < 0 ? static_cast<uint8_t>(text[start]) : codePoint) + "}";
    }
    return quoted;
}

// One line for each kind replaced, such as "š → s: 12"; a character that
// shows nothing by itself (a joiner, a soft hyphen, a control character) or
// that a stand-in drops is named by its number, so that the line never
// carries it to the terminal.
FoldReport FoldSummary(const Folding& folding) {
    FoldReport report;
    for (const auto& [codePoint, replacement] : folding.replaced) {
        if (replacement.count == 0) continue;  // only met in a second reading
        std::string line;
        if (replacement.form.empty() || !ShowsByItself(codePoint))
            line = CodePointNumber(codePoint);
        else
            platform::AppendUtf8(line, codePoint);
        line += " → ";
        line += replacement.form.empty() ? "nothing" : replacement.form == " " ? "a space" : "";
        for (char c : replacement.form == " " ? "" : replacement.form)
            platform::AppendUtf8(line, platform::Cp437Glyphs[uint8_t(c)]);
        line += ": " + std::to_string(replacement.count);
        (replacement.form == "?" ? report.unknown : report.replaced).push_back(std::move(line));
    }
    return report;
}

// The message for a character that cannot be bound.
std::string BadCharacterMessage(const SourceItem& item) {
    if (item.kind == ItemKind::NotUtf8) {
        char text[64];
        std::snprintf(text, sizeof text, "the text is not UTF-8 here (byte %02Xh)", item.value);
        return text;
    }
    return "the character " + DescribeCodePoint(item.value) + " has no code page 437 form";
}

// Starts reading the line at a byte position, counting the columns before it.
ItemReader ReadItemsFrom(std::string_view line, size_t position, Folding* folding) {
    ItemReader reader{line, 0, 1, folding, true, {}};
    while (reader.position < position && reader.position < line.size()) {
        if (DecodeUtf8(line, reader.position) < 0) ++reader.position;
        ++reader.column;
    }
    return reader;
}

// Reads the next character, control character or token of the line.
bool NextItem(ItemReader& reader, SourceItem& item, std::string& error) {
    for (;;) {
        if (!reader.pending.empty()) {
            item = SourceItem{ItemKind::Character, static_cast<uint8_t>(reader.pending[0]), false,
                              reader.column - 1};
            reader.pending.remove_prefix(1);
            return true;
        }
        std::string_view line = reader.line;
        if (reader.position >= line.size()) return false;
        item = SourceItem{};
        item.column = reader.column;
        const Token token = line[reader.position] == '{' ? ReadToken(line.substr(reader.position)) : Token{};
        if (token.kind != TokenKind::None) {
            reader.position += token.length;
            reader.column += static_cast<int>(token.length);
            item.value = token.value;
            switch (token.kind) {
                case TokenKind::Brace: item.kind = ItemKind::Character; break;
                case TokenKind::HighlightOn: item.kind = ItemKind::HighlightOn; break;
                case TokenKind::HighlightOff: item.kind = ItemKind::HighlightOff; break;
                case TokenKind::Byte: item.kind = ItemKind::Character, item.byNumber = true; break;
                case TokenKind::Attribute: item.kind = ItemKind::Attribute; break;
                case TokenKind::Count: item.kind = ItemKind::Count; break;
                case TokenKind::None: break;
            }
            if (token.value > 255) {
                error = "the number in " +
                        std::string(line.substr(reader.position - token.length, token.length)) +
                        " is above 255";
                return false;
            }
            return true;
        }
        const size_t start = reader.position;
        const long codePoint = DecodeUtf8(line, reader.position);
        ++reader.column;
        if (codePoint < 0) {
            item.kind = ItemKind::NotUtf8;
            item.value = static_cast<uint8_t>(line[start]);
            ++reader.position;
            return true;
        }
        if (codePoint < 0x20 || codePoint == 0x7F) {
            item.kind = ItemKind::Control;
            item.value = static_cast<unsigned>(codePoint);
            return true;
        }
        const int byte = platform::Cp437FromUnicode(static_cast<char32_t>(codePoint));
        const std::string* standIn = reader.folding != nullptr && codePoint >= 0x80
                                         ? StandIn(reader, static_cast<char32_t>(codePoint), byte >= 0)
                                         : nullptr;
        if (standIn != nullptr) {
            reader.pending = *standIn;
            continue;  // a stand-in may be empty
        }
        if (byte < 0) {
            item.kind = ItemKind::Unmapped;
            item.value = static_cast<unsigned>(codePoint);
            return true;
        }
        item.value = static_cast<unsigned>(byte);
        return true;
    }
}

// The colour code that switches a highlight (1 to 3) on or off.
uint8_t HighlightCode(bool on, unsigned highlight) {
    const uint8_t onCodes[] = {code::Highlight1On, code::Highlight2On, code::Highlight3On};
    const uint8_t offCodes[] = {code::Highlight1Off, code::Highlight2Off, code::Highlight3Off};
    return on ? onCodes[highlight - 1] : offCodes[highlight - 1];
}

// The highlight (1 to 3) a colour code switches.
unsigned HighlightOfCode(uint8_t code) {
    for (unsigned highlight = 1; highlight <= 3; ++highlight)
        if (code == HighlightCode(true, highlight) || code == HighlightCode(false, highlight))
            return highlight;
    return 0;
}

// True for the codes that switch a highlight on.
bool IsHighlightOnCode(uint8_t code) {
    return code == code::Highlight1On || code == code::Highlight2On || code == code::Highlight3On;
}

}  // namespace quire::bind
