// Code page 437 and Unicode: the glyph of each byte (00h a blank, 01h-1Fh and
// 7Fh their pictures), the way back, and the UTF-8 form that carries a glyph.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace quire::platform {

extern const std::array<char32_t, 256> Cp437Glyphs;

// The byte whose glyph this is, or -1 when code page 437 has no such glyph.
int Cp437FromUnicode(char32_t glyph);

// ASCII (control bytes among it) as it is, the bytes 80h-FFh as the UTF-8 of
// their glyphs: text and names for a system that takes UTF-8.
std::string Utf8FromCp437(std::string_view text);

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Every byte of the text as the UTF-8 of its glyph, as the screen shows it.
std::string GlyphsInUtf8(std::string_view text);

// True when the locale the environment names (LC_ALL, LC_CTYPE, then LANG)
// has UTF-8 for its character set, so that glyphs can be shown and typed.
bool LocaleIsUtf8();

// Code page 437 text in the locale's encoding, for names and arguments
// handed to the system.
std::string LocaleFromCp437(std::string_view text);

}  // namespace quire::platform
