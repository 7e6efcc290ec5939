// Code page 437 and Unicode: the glyph of each byte (00h a blank, 01h-1Fh and
// 7Fh their pictures) and the way back.
#pragma once
#include <array>

namespace quire::platform {

extern const std::array<char32_t, 256> Cp437Glyphs;

// The byte whose glyph this is, or -1 when code page 437 has no such glyph.
int Cp437FromUnicode(char32_t glyph);

}  // namespace quire::platform
