// The inline markup of a source line: UTF-8 characters turned into code page
// 437 bytes, and the tokens in braces for highlights, bytes by number, picture
// colours, run counts and the brace itself. The parser reads with it; the dump
// asks it where a literal brace would be taken for a token.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bind {

enum class TokenKind { None, Brace, HighlightOn, HighlightOff, Byte, Attribute, Count };

// A token in braces. The value (highlight 1 to 3, byte, attribute or count) is
// as written and may be out of its range; values are capped at 99,999.
struct Token {
    TokenKind kind = TokenKind::None;
    unsigned value = 0;
    size_t length = 0;  // source bytes the token takes
};

// The token that text (starting with "{") begins with, or kind None.
Token ReadToken(std::string_view text);

// One piece of a source line: a character, a raw control character, a token,
// or a fault: a character without a code page 437 form, or a byte that is not UTF-8.
enum class ItemKind { Character, Control, HighlightOn, HighlightOff, Attribute, Count, Unmapped, NotUtf8 };

struct SourceItem {
    ItemKind kind = ItemKind::Character;
    unsigned value = 0;     // the byte, code point, highlight, attribute or count
    bool byNumber = false;  // a character written as {#N}
    int column = 1;         // column of the item in the source line, from 1
};

// The stand-in a character without a code page 437 form got, in code page
// 437 bytes, and how many times it was put.
struct Replacement {
    std::string form;  // "?" for a character with no Latin form
    size_t count = 0;
};

// How a reader writes the characters that code page 437 lacks: the
// typographic ones by a table of stand-ins, and with transliterate every other
// one in its nearest Latin form (or "?"). With typographic (@fold), the
// table's stand-ins replace a character that code page 437 has too: the
// bullet, whose form there is a printer's control code. Each character's
// stand-in is found once and kept here with its count.
struct Folding {
    bool transliterate = false, typographic = false;
    std::map<char32_t, Replacement> replaced;
};

// Walks a source line item by item from a byte position, counting columns in
// characters. With folding set, a character without a code page 437 form
// comes out as the characters of its stand-in, counted there unless counting
// is off (for a second reading of the same text).
struct ItemReader {
    std::string_view line;
    size_t position = 0;
    int column = 1;
    Folding* folding = nullptr;
    bool counting = true;
    std::string_view pending;  // the rest of a stand-in being read out
};

// Starts reading the line at a byte position (columns counted from the line's start).
ItemReader ReadItemsFrom(std::string_view line, size_t position, Folding* folding = nullptr);

// Reads the next item. Returns false at the end of the line, or with error set
// (and the error's column in item.column) for a number past 255. A character
// without a code page 437 form and a byte that is not UTF-8 are items of their
// own (Unmapped, NotUtf8), so that a reader can report each and go on.
bool NextItem(ItemReader& reader, SourceItem& item, std::string& error);

// The source text as a message may quote it: control characters and bytes
// that are not UTF-8 written as {#N}, and at most limit characters of it.
std::string QuotedSource(std::string_view text, size_t limit = 40);

// The message for an Unmapped or NotUtf8 item.
std::string BadCharacterMessage(const SourceItem& item);

// One line for each kind of character replaced, such as "š → s: 12", and
// those that had no form at all (shown as "?") apart.
struct FoldReport {
    std::vector<std::string> replaced, unknown;
};
FoldReport FoldSummary(const Folding& folding);

// The value of a hexadecimal digit, or -1.
int HexDigit(char c);

// The colour code of a highlight switched on or off, and the way back.
uint8_t HighlightCode(bool on, unsigned highlight);
unsigned HighlightOfCode(uint8_t code);  // 1 to 3
bool IsHighlightOnCode(uint8_t code);

}  // namespace quire::bind
