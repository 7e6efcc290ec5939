// The nearest Latin form of a character, through ICU's transliteration: the
// binder's way to show a letter of any script with the letters of code page 437.
#pragma once
#include <string>

namespace quire::bind {

// The character written in Latin letters, as UTF-8 ("Москва" letter by letter
// gives "Moskva"); the character itself when it has no Latin form. The
// transliterator is made on the first call, so a text that needs none never
// pays for ICU's start.
std::string LatinForm(char32_t codePoint);

}  // namespace quire::bind
