// The inline markup of a source line: UTF-8 characters turned into code page
// 437 bytes, and the tokens in braces for highlights, bytes by number, picture
// colours, run counts and the brace itself. The parser reads with it; the dump
// asks it where a literal brace would be taken for a token.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// One piece of a source line: a character, a raw control character, or a token.
enum class ItemKind { Character, Control, HighlightOn, HighlightOff, Attribute, Count };

struct SourceItem {
    ItemKind kind = ItemKind::Character;
    unsigned value = 0;     // the byte, control code point, highlight, attribute or count
    bool byNumber = false;  // a character written as {#N}
    int column = 1;         // column of the item in the source line, from 1
};

// Walks a source line item by item from a byte position, counting columns in characters.
struct ItemReader {
    std::string_view line;
    size_t position = 0;
    int column = 1;
};

// Starts reading the line at a byte position (columns counted from the line's start).
ItemReader ReadItemsFrom(std::string_view line, size_t position);

// Reads the next item. Returns false at the end of the line, or with error set
// (and the error's column in item.column) for bytes that are not UTF-8, a
// character without a code page 437 form, or a number past 255.
bool NextItem(ItemReader& reader, SourceItem& item, std::string& error);

// The value of a hexadecimal digit, or -1.
int HexDigit(char c);

// The colour code of a highlight switched on or off, and the way back.
uint8_t HighlightCode(bool on, unsigned highlight);
unsigned HighlightOfCode(uint8_t code);  // 1 to 3
bool IsHighlightOnCode(uint8_t code);

}  // namespace quire::bind
